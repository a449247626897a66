#pragma once

#include "ImpulseReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Programme loudness as broadcast metering defines it (ITU-R BS.1770): the
// channels are K-weighted (a high shelf for the head, a high-pass below
// 40 Hz), their mean squares over 400 ms blocks every 100 ms are summed, and
// the integrated loudness averages the blocks that pass an absolute gate at
// -70 LUFS and a relative gate 10 LU below the level of those. The true peak
// is the highest magnitude of the signal oversampled to at least 192 kHz.
class Loudness
{
public:
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = -10.0;
    static constexpr double blockSeconds = 0.4;
    static constexpr double stepSeconds = 0.1;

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
