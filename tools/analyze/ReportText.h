#pragma once

#include "ImpulseReport.h"

// The analysis as a compact text report, one line per measure and a table of
// decay times. Every band row starts with the band's label as one word, so
// that scripts can pick rows and columns out of it.
class ReportText
{
public:
    [[nodiscard]] static juce::String format (const ImpulseReport& report, const juce::String& name);

    // A number with the given decimals, never "-0.00".
    [[nodiscard]] static juce::String fixed (double value, int decimals);

    // A decay time in seconds ("2.41", "12.3"), or "n/a".
    [[nodiscard]] static juce::String seconds (const std::optional<double>& time);

    // The lines on echo density, the late tail and loudness, each starting
    // with its two-word label ("echo density", "tail flatness", "tail peak",
    // "loudness LUFS", "true peak").
    [[nodiscard]] static juce::String measureLines (const ImpulseReport& report);

    // Loudness alone, for a signal that is not an impulse response.
    [[nodiscard]] static juce::String loudnessLines (const LoudnessReport& loudness);

    // "7.1 dB at 2.03 kHz".
    [[nodiscard]] static juce::String peakText (const SpectralPeak& peak);

    // The row of one band: label, EDT, T20, T30 and the curve's range, or the
    // reason there are no times.
    [[nodiscard]] static juce::String bandRow (const BandDecay& band);
};
