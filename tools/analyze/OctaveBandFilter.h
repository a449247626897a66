#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// One octave band of a response: sixth-order Butterworth high- and low-passes
// at the band edges (centre / sqrt 2 and centre * sqrt 2), in cascade. Steep
// enough that a neighbouring band's longer tail does not bend this band's
// decay, short enough that the filter's own ringing stays far below the decay
// times a reverb produces.
class OctaveBandFilter
{
public:
    OctaveBandFilter (double centreHz, double sampleRate);

    // Whether the band's upper edge lies safely below the Nyquist frequency.
    [[nodiscard]] static bool fitsSampleRate (double centreHz, double sampleRate) noexcept;

    // Filters from a cleared state and adds the squared output to energy,
    // which must hold at least numSamples values.
    void addEnergy (const float* samples, int numSamples, std::vector<double>& energy);

private:
    std::vector<juce::dsp::IIR::Filter<double>> sections;
};
