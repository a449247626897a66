#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The decay of one octave band, or of the whole response.
struct BandDecay
{
    enum class State
    {
        measured,       // a decay was found; each time may still be missing
        silent,         // no energy in the band at all
        notDecaying,    // the end is not clearly quieter than the start
        aboveNyquist    // the band does not fit the sample rate
    };

    juce::String label;             // "125Hz" .. "8kHz", or "broadband"
    double centreHz = 0.0;          // 0 for the whole response
    State state = State::silent;

    // Seconds to fall 60 dB, each missing when the curve's range is too short.
    std::optional<double> edt, t20, t30;

    double dynamicRangeDb = 0.0;    // how far the decay curve falls before it ends
    double endSeconds = 0.0;        // where the curve ends: the noise, or the end of the response
    double levelDropDb = 0.0;       // first quarter after the onset against the last

    // The decay curve in dB, one value per curveStep seconds from the onset.
    std::vector<float> curveDb;
    double curveStepSeconds = 0.001;
    double curveStartSeconds = 0.0;
};

// Everything the analysis says about one impulse response.
struct ImpulseReport
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int numSamples = 0;

    std::optional<double> firstArrivalMs;   // nothing for a silent response
    std::optional<double> peakDbfs, rmsDbfs;
    std::optional<double> tailCorrelation;  // left against right, stereo only

    std::vector<BandDecay> bands;           // the octave bands, then the broadband decay

    [[nodiscard]] double lengthSeconds() const noexcept    { return sampleRate > 0.0 ? numSamples / sampleRate : 0.0; }
    [[nodiscard]] const BandDecay& broadband() const       { return bands.back(); }
};
