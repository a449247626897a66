#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>
#include <vector>

// The decay of one octave band, or of the whole response.
struct BandDecay
{
    enum class State
    {
        measured,    // a decay was found; each time may still be missing
        silent,      // no energy in the band at all
        notDecaying, // the end is not clearly quieter than the start
        aboveNyquist // the band does not fit the sample rate
    };

    juce::String label;    // "125Hz" .. "8kHz", or "broadband"
    double centreHz = 0.0; // 0 for the whole response
    State state = State::silent;

    // Seconds to fall 60 dB, each missing when the curve's range is too short.
    std::optional<double> edt, t20, t30;

    double dynamicRangeDb = 0.0; // how far the decay curve falls before it ends
    double endSeconds = 0.0;     // where the curve ends: the noise, or the end of the response
    double levelDropDb = 0.0;    // first quarter after the onset against the last

    // The decay curve in dB, one value per curveStep seconds from the onset.
    std::vector<float> curveDb;
    double curveStepSeconds = 0.001;
    double curveStartSeconds = 0.0;
};

// The normalised echo density after the first arrival.
struct EchoDensityReport
{
    std::vector<float> profile; // one value per step from the first arrival
    double stepSeconds = 0.001;
    std::optional<double> reachSeconds; // when it first reaches 0.9, from the first arrival

    [[nodiscard]] float highest() const noexcept
    {
        return profile.empty() ? 0.0f : *std::max_element (profile.begin(), profile.end());
    }
};

struct SpectralPeak
{
    double frequencyHz = 0.0;
    double heightDb = 0.0; // above the running median around it
};

// How the late tail is coloured.
struct TailColorationReport
{
    double beginSeconds = 0.0, endSeconds = 0.0; // the part measured, from the start of the response
    double flatness = 0.0;                       // 0..1, about 0.56 for Gaussian noise
    std::vector<SpectralPeak> peaks;             // the strongest narrow peaks, highest first
};

// Loudness of pink noise through the response, or of the signal itself.
struct LoudnessReport
{
    std::optional<double> integratedLufs; // nothing when every block is gated out
    std::optional<double> settledLufs;    // integrated over the last seconds only
    std::optional<double> truePeakDbtp;   // nothing for silence
    bool throughResponse = false;         // pink noise convolved with the response
};

// Everything the analysis says about one impulse response.
struct ImpulseReport
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int numSamples = 0;

    std::optional<double> firstArrivalMs; // nothing for a silent response
    std::optional<double> peakDbfs, rmsDbfs;
    std::optional<double> tailCorrelation; // left against right, stereo only

    std::vector<BandDecay> bands; // the octave bands, then the broadband decay

    EchoDensityReport echoDensity;
    std::optional<TailColorationReport> tail; // nothing when the response ends too soon
    std::optional<LoudnessReport> loudness;   // only when asked for

    [[nodiscard]] double lengthSeconds() const noexcept { return sampleRate > 0.0 ? numSamples / sampleRate : 0.0; }
    [[nodiscard]] const BandDecay& broadband() const { return bands.back(); }
};
