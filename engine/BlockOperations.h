#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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

inline void multiplyBlock (float* __restrict block, const float* __restrict gains, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        block[k] *= gains[k];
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

// As sumScaledBlock, with a gain per sample.
inline void sumScaledRampBlock (float* __restrict dest, const float* __restrict a, const float* __restrict b,
                                const float* __restrict gains, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] = a[k] + gains[k] * b[k];
}

// dest += weights * source, with a weight per sample.
inline void addWeightedBlock (float* __restrict dest, const float* __restrict source, const float* __restrict weights,
                              int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] += weights[k] * source[k];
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

// `in` itself when every sample is finite; otherwise a copy in `spare` with
// the non-finite ones (NaN, infinities) as 0, which is how the engine hears
// them on every path: one NaN would otherwise circulate in the tank for ever.
inline const float* finiteInput (const float* in, float* spare, int32_t n) noexcept
{
    // Exponent bits all set: an infinity or a NaN. Checked on the bits, which
    // the compiler runs several samples at a time.
    uint32_t nonFinite = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        uint32_t bits;
        std::memcpy (&bits, in + k, sizeof (bits));
        nonFinite |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }

    if (nonFinite == 0)
        return in;

    for (int32_t k = 0; k < n; ++k)
        spare[k] = std::isfinite (in[k]) ? in[k] : 0.0f;
    return spare;
}

} // namespace corvalune
