#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Short-time power spectra of a response, summed over its channels, at evenly
// spaced times: Hann-windowed frames of about 40 ms, so the early part keeps
// its time detail while the low bands still get a few bins per octave.
class Spectrogram
{
public:
    // Frames centred on numColumns times spread over 0..endSeconds.
    Spectrogram (const juce::AudioBuffer<float>& response, double sampleRate, double endSeconds, int numColumns);

    [[nodiscard]] int getNumColumns() const noexcept { return numColumns; }
    [[nodiscard]] double getNyquistHz() const noexcept { return 0.5 * sampleRate; }

    // Power in dB of one column between two frequencies: the strongest bin
    // inside, or the level interpolated at their middle when no bin is.
    [[nodiscard]] float levelDb (int column, double lowHz, double highHz) const noexcept;

    // The loudest level anywhere, to which pictures scale their colours.
    [[nodiscard]] float getPeakDb() const noexcept { return peakDb; }

private:
    double sampleRate;
    int numColumns;
    int numBins = 0;
    double binHz = 1.0;
    std::vector<float> levels; // column by column
    float peakDb = -300.0f;
};
