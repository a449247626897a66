#pragma once

#include <cstdint>

namespace corvalune
{
// How long the reverb keeps sounding after its input stops, in seconds, for the
// given normalised parameter values (17 of them) at the given sample rate, with
// the engine's grid of chunks; infinity while frozen.
[[nodiscard]] double estimateTailSeconds (const float* normalisedValues, double sampleRate) noexcept;
} // namespace corvalune
