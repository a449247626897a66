#pragma once

#include <juce_core/juce_core.h>

// What the three spinners show for a position within their range (0..1), in
// capitals. The position is taken in single precision, then stepped.
namespace spinnertexts
{
[[nodiscard]] juce::String stagesText (double proportion);   // "1" .. "12"
[[nodiscard]] juce::String shimmerText (double proportion);  // "OFF", "UP", "DOWN", "+ UP", "+ DOWN", "+ U/D"
[[nodiscard]] juce::String saturateText (double proportion); // "OFF", "SOFT", "HARD"
} // namespace spinnertexts
