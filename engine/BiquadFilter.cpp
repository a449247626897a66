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
        case lowPass:   setPass (k, true); break;
        case highPass:  setPass (k, false); break;
        case lowShelf:  setLowShelf (k); break;
        case highShelf: setHighShelf (k); break;
        default:        setIdentity(); break;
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

    if (! (f <= limit))   // also catches NaN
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

void BiquadFilter::setLowShelf (float k) noexcept
{
    const float v = shelfGain();
    const float sqrt2Vf = std::sqrt (2.0f * v);
    const auto kd = (double) k;
    const double k2 = kd * kd;
    const auto vd = (double) v;
    const double sqrt2V = std::sqrt (2.0 * vd);

    if (gainDb >= 0.0f)
    {
        const float n = 1.0f / (1.0f + sqrt2f * k + k * k);
        b0 = scaled (1.0 + sqrt2V * kd + vd * k2, n);
        b1 = scaled (2.0 * (vd * k2 - 1.0), n);
        b2 = scaled (1.0 - sqrt2V * kd + vd * k2, n);
        a1 = scaled (2.0 * (k2 - 1.0), n);
        a2 = scaled (1.0 - sqrt2 * kd + k2, n);
        return;
    }

    const float n = 1.0f / (1.0f + sqrt2Vf * k + v * (k * k));
    b0 = scaled (1.0 + sqrt2 * kd + k2, n);
    b1 = scaled (2.0 * (k2 - 1.0), n);
    b2 = scaled (1.0 - sqrt2 * kd + k2, n);
    a1 = scaled (2.0 * (vd * k2 - 1.0), n);
    a2 = scaled (1.0 - sqrt2V * kd + vd * k2, n);
}

void BiquadFilter::setHighShelf (float k) noexcept
{
    const float v = shelfGain();
    const float sqrt2Vf = std::sqrt (2.0f * v);
    const auto kd = (double) k;
    const double k2 = kd * kd;
    const auto vd = (double) v;
    const double sqrt2V = std::sqrt (2.0 * vd);

    if (gainDb >= 0.0f)
    {
        const float n = 1.0f / (1.0f + sqrt2f * k + k * k);
        b0 = scaled (vd + sqrt2V * kd + k2, n);
        b1 = scaled (2.0 * (k2 - vd), n);
        b2 = scaled (vd - sqrt2V * kd + k2, n);
        a1 = scaled (2.0 * (k2 - 1.0), n);
        a2 = scaled (1.0 - sqrt2 * kd + k2, n);
        return;
    }

    const float n = 1.0f / (v + sqrt2Vf * k + k * k);
    b0 = scaled (1.0 + sqrt2 * kd + k2, n);
    b1 = scaled (2.0 * (k2 - 1.0), n);
    b2 = scaled (1.0 - sqrt2 * kd + k2, n);
    a1 = scaled (2.0 * (k2 - vd), n);
    a2 = scaled (vd - sqrt2V * kd + k2, n);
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
