#pragma once

#include "ImpulseReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Programme loudness as broadcast metering defines it (ITU-R BS.1770), measured
// by libebur128, the library broadcast tools share: integrated loudness with
// its absolute and relative gates, and the true peak of the oversampled signal.
// Every channel counts with weight 1, as left, right and centre do.
class Loudness
{
public:
    // The settled level is that of the last seconds: under steady noise a
    // reverb has built up by then, and a frozen one holds what it gathered.
    static constexpr double settledSeconds = 3.0;

    // Nothing when the signal is shorter than a block or every block is
    // gated out (silence).
    [[nodiscard]] static std::optional<double> integratedLufs (const juce::AudioBuffer<float>& signal, double sampleRate);

    // In dB relative to full scale (dBTP); nothing for silence.
    [[nodiscard]] static std::optional<double> truePeakDb (const juce::AudioBuffer<float>& signal, double sampleRate);

    // All three: integrated over the whole signal and over its last
    // settledSeconds, and the true peak.
    [[nodiscard]] static LoudnessReport measure (const juce::AudioBuffer<float>& signal, double sampleRate, bool throughResponse);
};
