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

// As addScaledBlock, with non-finite source samples taken as 0.
inline void addScaledFiniteBlock (float* __restrict dest, const float* __restrict source, float gain, int32_t n) noexcept
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] += gain * (std::isfinite (source[k]) ? source[k] : 0.0f);
}
} // namespace corvalune
