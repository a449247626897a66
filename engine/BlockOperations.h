#pragma once

#include <cmath>
#include <cstdint>

namespace corvalune
{
// Plain loops over contiguous floats. addScaledBlock multiplies, then adds:
// the engine's arithmetic is defined without fused multiply-adds.
inline void zeroBlock (float* block, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        block[k] = 0.0f;
}

inline void copyBlock (float* __restrict dest, const float* __restrict source, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] = source[k];
}

inline void scaleBlock (float* block, float gain, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        block[k] *= gain;
}

inline void addScaledBlock (float* __restrict dest, const float* __restrict source, float gain, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] += gain * source[k];
}

// dest = a + gain * b, as copyBlock then addScaledBlock, in one pass.
inline void sumScaledBlock (float* __restrict dest, const float* __restrict a, const float* __restrict b, float gain, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] = a[k] + gain * b[k];
}

// One output side: the two wet blocks scaled and averaged, then the dry
// block added, as zeroBlock, addScaledBlock twice, scaleBlock (0.5) and
// addScaledBlock would, in one pass.
inline void mixWetAndDryBlock (float* __restrict dest, const float* __restrict wetA, const float* __restrict wetB, float wetGain,
                               const float* __restrict dry, float dryGain, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
    {
        const float wet = (0.0f + wetGain * wetA[k] + wetGain * wetB[k]) * 0.5f;
        dest[k] = wet + dryGain * dry[k];
    }
}

// The gains of samples first .. first + n - 1 of a chunk of `length` whose
// gain moves from `from` to `to`, reaching `to` exactly at its last sample.
// The move is an S-curve (3u^2 - 2u^3): a straight ramp's corners would be
// heard as clicks in the top octave.
inline void rampBlock (float* gains, float from, float to, int32_t first, int32_t length, int32_t n) noexcept
{
    const float span = to - from;
    const auto inverseLength = 1.0f / (float) length;
    for (int32_t k = 0; k < n; ++k)
    {
        const float u = (float) (length - 1 - first - k) * inverseLength;   // of the move still to come
        gains[k] = to - span * (u * u * (3.0f - 2.0f * u));
    }
}

// As mixWetAndDryBlock, with a gain per sample.
inline void mixWetAndDryRampBlock (float* __restrict dest, const float* __restrict wetA, const float* __restrict wetB,
                                   const float* __restrict wetGains, const float* __restrict dry,
                                   const float* __restrict dryGains, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
    {
        const float wet = (0.0f + wetGains[k] * wetA[k] + wetGains[k] * wetB[k]) * 0.5f;
        dest[k] = wet + dryGains[k] * dry[k];
    }
}

// Zeroes slot `index` of a ring of `length` and the `count` slots before it,
// wrapping round the start.
inline void zeroRingUpTo (float* ring, int32_t length, int32_t index, int32_t count) noexcept
{
    count = count < length - 1 ? count : length - 1;
    const int32_t first = index - count;
    if (first >= 0)
    {
        zeroBlock (ring + first, count + 1);
        return;
    }

    zeroBlock (ring, index + 1);
    zeroBlock (ring + length + first, -first);
}

// As addScaledBlock, with non-finite source samples taken as 0.
inline void addScaledFiniteBlock (float* __restrict dest, const float* __restrict source, float gain, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] += gain * (std::isfinite (source[k]) ? source[k] : 0.0f);
}
} // namespace corvalune
