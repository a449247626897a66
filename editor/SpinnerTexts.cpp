#include "SpinnerTexts.h"

#include <array>

namespace spinnertexts
{
namespace
{
    // The step of a position: the scale stays just under a whole number, so the
    // top of the range still falls into the last step.
    int stepOf (double proportion, double scale) noexcept
    {
        return (int) ((double) (float) proportion * scale);
    }

    template <size_t count>
    juce::String pick (const std::array<const char*, count>& texts, int step)
    {
        return juce::String (texts[(size_t) juce::jlimit (0, (int) count - 1, step)]).toUpperCase();
    }
} // namespace

juce::String stagesText (double proportion)
{
    return juce::String ((int) ((double) (float) proportion * 11.999 + 1.0));
}

juce::String shimmerText (double proportion)
{
    static constexpr std::array<const char*, 6> modes { "Off", "Up", "Down", "+ Up", "+ Down", "+ U/D" };
    return pick (modes, stepOf (proportion, 5.999));
}

juce::String saturateText (double proportion)
{
    static constexpr std::array<const char*, 3> modes { "Off", "Soft", "Hard" };
    return pick (modes, stepOf (proportion, 2.999));
}
} // namespace spinnertexts
