#pragma once

#include "NetworkTables.h"

#include <cstdint>

namespace corvalune
{
// The settings the controls derive for the network, worked out in one place
// for the engine, which plays them, and for the tail the plug-in reports,
// which must follow the same numbers.

// Delay in whole samples of a table time scaled by a size, truncated.
[[nodiscard]] int32_t delaySamples (float timeMs, float scale, int32_t sampleRate) noexcept;

// The tank allpasses (slots 0..3) scale with 0.8 x late size + 0.2.
[[nodiscard]] float tankAllpassScaleFor (double lateSize) noexcept;

// Their coefficient: 0.97 at no diffusion down to 0.5 at full.
[[nodiscard]] float tankAllpassCoefficientFor (double diffuse) noexcept;

// The time one pass of the loop is taken to last in the loop gain, seconds.
[[nodiscard]] float loopSecondsFor (float lateSize) noexcept;

// The gain per pass that lowers the signal by 60 dB in decaySeconds.
[[nodiscard]] float loopGainFor (float decaySeconds, float lateSize) noexcept;

// Tank slots 4..7, ahead of lines 2 and 3, are plain delays of this many
// samples whatever the settings: part of the voicing.
constexpr int32_t plainSlotDelay = 100;
} // namespace corvalune
