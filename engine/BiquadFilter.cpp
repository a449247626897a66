#include "BiquadFilter.h"

#include "Powers.h"

#include "Lanes.h"

#include <algorithm>
#include <cmath>

namespace corvalune
{
namespace
{
    constexpr double sqrt2 = 1.41421356237309504880;
    constexpr float sqrt2f = 1.41421356237309504880f;

    constexpr float maxGainDb = 60.0f;

    // The approximation of the prewarped frequency grows without bound towards
    // half the sample rate, so the corner is kept just below it.
    constexpr float maxFrequencyRatio = 0.49f;
    constexpr float minFrequency = 1.0f; // Hz

    // Corner steps tried when float coefficients leave a pole on or outside
    // the unit circle; enough to climb from minFrequency to maxFrequencyRatio
    // at any rate a host may run.
    constexpr float stabilityStep = 1.05f;
    constexpr int32_t maxStabilityAttempts = 400;

    // Coefficients are formed as numerator (double) x normaliser (float),
    // rounded once to float.
    float scaled (double numerator, float normaliser) noexcept
    {
        return (float) (numerator * (double) normaliser);
    }
} // namespace

void BiquadFilter::init (Kind newKind, int32_t newSampleRate) noexcept
{
    kind = newKind;
    adoptSampleRate (newSampleRate);
    gainDb = 0.0f;
    frequency = sampleRate / 4.0f;
    q = 0.5f;
    clear();
    computeCoefficients();
}

void BiquadFilter::setSampleRate (int32_t newSampleRate) noexcept
{
    if (newSampleRate <= 0)
        return;

    adoptSampleRate (newSampleRate);
    clear();
    computeCoefficients();
}

void BiquadFilter::setGainDb (float newGainDb) noexcept
{
    gainDb = std::isnan (newGainDb) ? 0.0f : std::clamp (newGainDb, -maxGainDb, maxGainDb);
}

void BiquadFilter::computeCoefficients() noexcept
{
    float f = effectiveFrequency();
    computeCoefficientsAt (f);

    // A corner very far below the sample rate (20 Hz at several hundred kHz)
    // puts the poles so close to 1 that rounding the coefficients to float can
    // push one onto or past the unit circle, and the filter would run away.
    // Only then does the corner move up, just far enough to keep them inside.
    for (int32_t attempt = 0; attempt < maxStabilityAttempts && ! hasStablePoles(); ++attempt)
    {
        f = std::min (f * stabilityStep, maxFrequencyRatio * sampleRate);
        computeCoefficientsAt (f);
    }
}

void BiquadFilter::computeCoefficientsAt (float f) noexcept
{
    const float t = 2.0f * f * inverseSampleRate;
    const float u = 1.0f - t * t;
    const auto k = (float) ((0.31583526 - 0.0187108 * (double) u + 1.27365776 / (double) u) * (double) t);

    switch (kind)
    {
        case lowPass: setPass (k, true); break;
        case highPass: setPass (k, false); break;
        case lowShelf: setShelf (k, true); break;
        case highShelf: setShelf (k, false); break;
        default: setIdentity(); break;
    }
}

namespace
{
    // A section's coefficients and state in locals for the length of a loop
    // (the block could alias the members as far as the compiler knows, which
    // would keep them in memory every sample), in lanes: one filter in a
    // Float1, or the same section of two engines in lanes 0 and 1 of a Float4.
    template <typename L>
    struct RunningSection
    {
        template <typename Pick>
        explicit RunningSection (Pick pick) noexcept
            : c0 (pick (&BiquadFilter::b0)), c1 (pick (&BiquadFilter::b1)), c2 (pick (&BiquadFilter::b2)),
              d1 (pick (&BiquadFilter::a1)), d2 (pick (&BiquadFilter::a2)), in1 (pick (&BiquadFilter::x1)),
              in2 (pick (&BiquadFilter::x2)), out1 (pick (&BiquadFilter::y1)), out2 (pick (&BiquadFilter::y2))
        {
        }

        [[gnu::always_inline]] L step (L x) noexcept
        {
            const L y = in1 * c1 + x * c0 + in2 * c2 - out1 * d1 - out2 * d2;
            in2 = in1;
            in1 = x;
            out2 = out1;
            out1 = y;
            return y;
        }

        template <typename Store>
        void storeInto (Store store) const noexcept
        {
            store (&BiquadFilter::x1, in1);
            store (&BiquadFilter::x2, in2);
            store (&BiquadFilter::y1, out1);
            store (&BiquadFilter::y2, out2);
        }

        const L c0, c1, c2, d1, d2;
        L in1, in2, out1, out2;
    };

    using Field = float BiquadFilter::*;

    struct Single
    {
        BiquadFilter& f;
        Float1 operator() (Field field) const noexcept { return { f.*field }; }
        void operator() (Field field, Float1 value) const noexcept { f.*field = value.v; }
    };

    struct Pair
    {
        BiquadFilter& a;
        BiquadFilter& b;
        Float4 operator() (Field field) const noexcept { return Float4::pair (&(a.*field), &(b.*field)); }

        void operator() (Field field, Float4 value) const noexcept
        {
            a.*field = value.lane0();
            b.*field = value.lane1();
        }
    };
} // namespace

void BiquadFilter::process (float* block, int32_t numSamples) noexcept
{
    RunningSection<Float1> section (Single { *this });

    for (int32_t i = 0; i < numSamples; ++i)
        block[i] = section.step ({ block[i] }).v;

    section.storeInto (Single { *this });
}

void BiquadFilter::processInSeries (BiquadFilter& first, BiquadFilter& second, float* block, int32_t numSamples) noexcept
{
    RunningSection<Float1> a (Single { first }), b (Single { second });

    for (int32_t i = 0; i < numSamples; ++i)
        block[i] = b.step (a.step ({ block[i] })).v;

    a.storeInto (Single { first });
    b.storeInto (Single { second });
}

void BiquadFilter::processInSeries (BiquadFilter& firstA, BiquadFilter& secondA, float* __restrict blockA,
                                    BiquadFilter& firstB, BiquadFilter& secondB, float* __restrict blockB, int32_t numSamples) noexcept
{
    RunningSection<Float4> first (Pair { firstA, firstB }), second (Pair { secondA, secondB });

    for (int32_t i = 0; i < numSamples; ++i)
    {
        const Float4 y = second.step (first.step (Float4::pair (blockA + i, blockB + i)));
        y.storePair (blockA + i, blockB + i);
    }

    first.storeInto (Pair { firstA, firstB });
    second.storeInto (Pair { secondA, secondB });
}

void BiquadFilter::clear() noexcept
{
    x1 = x2 = y1 = y2 = 0.0f;
}

//==============================================================================
void BiquadFilter::adoptSampleRate (int32_t newSampleRate) noexcept
{
    if (newSampleRate <= 0)
        return;

    sampleRate = (float) newSampleRate;
    inverseSampleRate = 1.0f / sampleRate;
}

float BiquadFilter::effectiveFrequency() const noexcept
{
    const float limit = maxFrequencyRatio * sampleRate;
    float f = frequency;

    if (! (f <= limit)) // also catches NaN
        f = limit;

    return std::max (f, minFrequency);
}

void BiquadFilter::setPass (float k, bool isLowPass) noexcept
{
    const float n = 1.0f / (k / q + 1.0f + k * k);
    const auto kd = (double) k;
    const double k2 = kd * kd;

    if (isLowPass)
    {
        b0 = scaled (k2, n);
        b1 = scaled (2.0 * k2, n);
        b2 = b0;
    }
    else
    {
        b0 = n;
        b1 = -2.0f * n;
        b2 = n;
    }

    a1 = scaled (2.0 * (k2 - 1.0), n);
    a2 = scaled (1.0 - kd / (double) q + k2, n);
}

namespace
{
    // c0 + c1 K + c2 K^2, the shape of every shelf's numerator and denominator,
    // in double and in float: the sections below are both read off it.
    struct Quadratic
    {
        double c0, c1, c2;
        float f0, f1, f2;
    };

    // The plain one, 1 + sqrt2 K + K^2, and the one of the gain,
    // 1 + sqrt(2V) K + V K^2 (or with V and 1 swapped at the ends, `atTop`).
    Quadratic plainQuadratic() noexcept
    {
        return { 1.0, sqrt2, 1.0, 1.0f, sqrt2f, 1.0f };
    }

    Quadratic gainQuadratic (float v, bool atTop) noexcept
    {
        const auto vd = (double) v;
        const double root = std::sqrt (2.0 * vd);
        const float rootf = std::sqrt (2.0f * v);
        return atTop ? Quadratic { vd, root, 1.0, v, rootf, 1.0f } : Quadratic { 1.0, root, vd, 1.0f, rootf, v };
    }

    // A shelf: the numerator over the denominator, normalised by the
    // denominator's K^0 coefficient, which is worked out in float.
    void setShelfSection (BiquadFilter& f, const Quadratic& numerator, const Quadratic& denominator, float k) noexcept
    {
        const auto kd = (double) k;
        const double k2 = kd * kd;
        const float n = 1.0f / (denominator.f0 + denominator.f1 * k + denominator.f2 * (k * k));

        f.b0 = scaled (numerator.c0 + numerator.c1 * kd + numerator.c2 * k2, n);
        f.b1 = scaled (2.0 * (numerator.c2 * k2 - numerator.c0), n);
        f.b2 = scaled (numerator.c0 - numerator.c1 * kd + numerator.c2 * k2, n);
        f.a1 = scaled (2.0 * (denominator.c2 * k2 - denominator.c0), n);
        f.a2 = scaled (denominator.c0 - denominator.c1 * kd + denominator.c2 * k2, n);
    }
} // namespace

// A boost puts the gain's quadratic over the plain one; a cut, the plain one
// over the gain's. The low shelf carries V on K^2, the high shelf on K^0.
void BiquadFilter::setShelf (float k, bool isLowShelf) noexcept
{
    const Quadratic gain = gainQuadratic (shelfGain(), ! isLowShelf);
    if (gainDb >= 0.0f)
        setShelfSection (*this, gain, plainQuadratic(), k);
    else
        setShelfSection (*this, plainQuadratic(), gain, k);
}

// Inside the stability triangle of a second-order recursion.
bool BiquadFilter::hasStablePoles() const noexcept
{
    const auto p1 = (double) a1;
    const auto p2 = (double) a2;
    return std::abs (p2) < 1.0 && 1.0 + p1 + p2 > 0.0 && 1.0 - p1 + p2 > 0.0;
}

void BiquadFilter::setIdentity() noexcept
{
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
}

// Linear gain of the shelf, always >= 1: the sign of gainDb picks boost or cut.
float BiquadFilter::shelfGain() const noexcept
{
    return tenToTheFloat (std::abs (gainDb) / 20.0f);
}
} // namespace corvalune
