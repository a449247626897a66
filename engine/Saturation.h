#pragma once

#include <cstdint>

namespace corvalune
{
enum class SaturationMode : int32_t
{
    off = 0,
    soft = 1,
    hard = 2
};

// Odd soft-clipping curve with slope 1 at 0 that tends to +-1.
[[nodiscard]] float softSaturate (float x) noexcept;

// Clip to -2..+2.
[[nodiscard]] float hardClip (float x) noexcept;

// Applies the curve of the given mode in place; off leaves the block alone.
void saturateBlock (SaturationMode mode, float* block, int32_t numSamples) noexcept;
} // namespace corvalune
