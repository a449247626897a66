#include "BiquadFilter.h"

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

void BiquadFilter::process (float* block, int32_t numSamples) noexcept
{
    // State and coefficients in locals: the block could alias the members as
    // far as the compiler knows, which would keep them in memory every sample.
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    float in1 = x1, in2 = x2, out1 = y1, out2 = y2;

    for (int32_t i = 0; i < numSamples; ++i)
    {
        const float x = block[i];
        const float y = in1 * c1 + x * c0 + in2 * c2 - out1 * d1 - out2 * d2;

        in2 = in1;
        in1 = x;
        out2 = out1;
        out1 = y;
        block[i] = y;
    }

    x1 = in1;
    x2 = in2;
    y1 = out1;
    y2 = out2;
}

void BiquadFilter::processInSeries (BiquadFilter& first, BiquadFilter& second, float* block, int32_t numSamples) noexcept
{
    const float p0 = first.b0, p1 = first.b1, p2 = first.b2, e1 = first.a1, e2 = first.a2;
    const float q0 = second.b0, q1 = second.b1, q2 = second.b2, f1 = second.a1, f2 = second.a2;
    float u1 = first.x1, u2 = first.x2, v1 = first.y1, v2 = first.y2;
    float s1 = second.x1, s2 = second.x2, t1 = second.y1, t2 = second.y2;

    for (int32_t i = 0; i < numSamples; ++i)
    {
        const float x = block[i];
        const float m = u1 * p1 + x * p0 + u2 * p2 - v1 * e1 - v2 * e2;
        const float y = s1 * q1 + m * q0 + s2 * q2 - t1 * f1 - t2 * f2;

        u2 = u1;
        u1 = x;
        v2 = v1;
        v1 = m;
        s2 = s1;
        s1 = m;
        t2 = t1;
        t1 = y;
        block[i] = y;
    }

    first.x1 = u1;
    first.x2 = u2;
    first.y1 = v1;
    first.y2 = v2;
    second.x1 = s1;
    second.x2 = s2;
    second.y1 = t1;
    second.y2 = t2;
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
    return std::pow (10.0f, std::abs (gainDb) / 20.0f);
}
} // namespace corvalune
