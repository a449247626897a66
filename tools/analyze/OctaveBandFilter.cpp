/*
 * Builds an octave band-pass from a sixth-order Butterworth high-pass at the lower edge cascaded
 * with a sixth-order low-pass at the upper edge. Samples run through every section in turn, and
 * the squared output accumulates into an energy vector.
 */
#include "OctaveBandFilter.h"

namespace
{
constexpr int edgeOrder = 6;

// Above this fraction of the sample rate the bilinear low-pass squeezes the
// band's upper skirt against the Nyquist frequency.
constexpr double highestEdgeFraction = 0.45;

// The edges lie half an octave either side of the centre: 1 kHz gives about 707 Hz and 1414 Hz.
double lowerEdge (double centreHz) noexcept { return centreHz / juce::MathConstants<double>::sqrt2; }
double upperEdge (double centreHz) noexcept { return centreHz * juce::MathConstants<double>::sqrt2; }
} // namespace

OctaveBandFilter::OctaveBandFilter (double centreHz, double sampleRate)
{
    jassert (fitsSampleRate (centreHz, sampleRate));

    using Design = juce::dsp::FilterDesign<double>;
    auto coefficients = Design::designIIRHighpassHighOrderButterworthMethod (lowerEdge (centreHz), sampleRate, edgeOrder);
    coefficients.addArray (Design::designIIRLowpassHighOrderButterworthMethod (upperEdge (centreHz), sampleRate, edgeOrder));

    for (auto* section : coefficients)
        sections.emplace_back (section);
}

bool OctaveBandFilter::fitsSampleRate (double centreHz, double sampleRate) noexcept
{
    // 8 kHz has an upper edge near 11.3 kHz, so it fits at 44.1 kHz (limit about 19.8 kHz) but not
    // at 22.05 kHz.
    return centreHz > 0.0 && upperEdge (centreHz) < highestEdgeFraction * sampleRate;
}

void OctaveBandFilter::addEnergy (const float* samples, int numSamples, std::vector<double>& energy)
{
    jassert ((int) energy.size() >= numSamples);

    // Clearing every section lets each call start from rest, so one channel's ringing never leaks
    // into the next.
    for (auto& section : sections)
        section.reset();

    for (int i = 0; i < numSamples; ++i)
    {
        double value = (double) samples[i];

        for (auto& section : sections)
            value = section.processSample (value);

        energy[(size_t) i] += value * value;
    }
}
