#pragma once

#include "ImpulseReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

// How soon a response turns from separate echoes into noise: the normalised
// echo density, the fraction of samples in a sliding window that lie more
// than one standard deviation from zero, divided by the fraction that
// Gaussian noise has there (erfc(1/sqrt 2), about 0.317). Sparse echoes read
// near 0, a diffuse tail near 1. Each channel is measured on its own and the
// profiles are averaged.
class EchoDensity
{
public:
    static constexpr double windowSeconds = 0.02;
    static constexpr double spanSeconds = 0.3;
    static constexpr double stepSeconds = 0.001;
    static constexpr double diffuseDensity = 0.9;

    // The profile over spanSeconds from the onset sample, one value per step.
    [[nodiscard]] static EchoDensityReport measure (const juce::AudioBuffer<float>& response, double sampleRate, int onset);
};
