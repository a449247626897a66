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

// As addScaledBlock, with non-finite source samples taken as 0.
inline void addScaledFiniteBlock (float* __restrict dest, const float* __restrict source, float gain, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] += gain * (std::isfinite (source[k]) ? source[k] : 0.0f);
}
} // namespace corvalune
