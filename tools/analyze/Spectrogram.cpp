/*
 * The constructor computes all short-time spectra. For each column it takes a frame centred on
 * that column's time, applies the window and the transform, and sums the power of all channels
 * into one flat array, column after column. Every value is then converted to dB and the maximum is
 * tracked. levelDb only reads that array, so nothing changes after construction.
 */
#include "Spectrogram.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr double frameSeconds = 0.04;
// This floor comes before the logarithm, so a silent bin reads -300 dB and not minus infinity.
constexpr float smallestPower = 1.0e-30f;

// Adds the power spectrum of every channel's frame around centreSample to
// power, which holds frameSize / 2 + 1 bins.
void addFramePower (const juce::AudioBuffer<float>& response, int centreSample, const juce::dsp::FFT& fft,
                    const juce::dsp::WindowingFunction<float>& window, std::vector<float>& frame, float* power)
{
    const int frameSize = fft.getSize();
    const int start = centreSample - frameSize / 2;
    const int from = std::max (0, start);
    // A frame may reach before sample 0 or past the end. Only the overlapping samples are copied,
    // at offset i - start, and the rest stay zero. For example, centre 100 with 2048-sample frames
    // gives start -924, so samples 0..1123 fill frame positions 924..2047.
    const int to = std::min (response.getNumSamples(), start + frameSize);

    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = from; i < to; ++i)
            frame[(size_t) (i - start)] = response.getSample (channel, i);

        window.multiplyWithWindowingTable (frame.data(), (size_t) frameSize);
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        // The magnitude-only transform leaves magnitudes in the first frameSize / 2 + 1 values.
        // Their squares add to the column's power.
        for (int bin = 0; bin <= frameSize / 2; ++bin)
            power[bin] += juce::square (frame[(size_t) bin]);
    }
}
} // namespace

Spectrogram::Spectrogram (const juce::AudioBuffer<float>& response, double rate, double endSeconds, int columns)
    : sampleRate (rate), numColumns (std::max (1, columns))
{
    // The frame size is the power of two nearest 40 ms, at least 64 samples. At 48 kHz, log2(1920)
    // ≈ 10.9 rounds to 11, which gives 2048 samples and bins of about 23.4 Hz.
    const int order = std::max (6, (int) std::round (std::log2 (frameSeconds * sampleRate)));
    const int frameSize = 1 << order;
    numBins = frameSize / 2 + 1;
    binHz = sampleRate / frameSize;
    levels.assign ((size_t) (numColumns * numBins), 0.0f);

    const juce::dsp::FFT fft (order);
    const juce::dsp::WindowingFunction<float> window ((size_t) frameSize, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame ((size_t) (2 * frameSize));
    const double columnSeconds = endSeconds / numColumns;

    for (int column = 0; column < numColumns; ++column)
    {
        // Column centres sit in the middle of equal slices of 0..endSeconds. With 100 columns over
        // 2 s the first centre is at 10 ms.
        const int centre = (int) std::lround ((column + 0.5) * columnSeconds * sampleRate);
        addFramePower (response, centre, fft, window, frame, levels.data() + (size_t) column * (size_t) numBins);
    }

    for (auto& level : levels)
    {
        level = 10.0f * std::log10 (std::max (level, smallestPower));
        peakDb = std::max (peakDb, level);
    }
}

float Spectrogram::levelDb (int column, double lowHz, double highHz) const noexcept
{
    column = juce::jlimit (0, numColumns - 1, column);
    const float* spectrum = levels.data() + (size_t) column * (size_t) numBins;

    const int firstBin = std::max (0, (int) std::ceil (lowHz / binHz));
    // Only bins whose frequency lies inside lowHz..highHz count: ceil on the low side and floor on
    // the high side.
    const int lastBin = std::min (numBins - 1, (int) std::floor (highHz / binHz));

    if (firstBin <= lastBin)
        return *std::max_element (spectrum + firstBin, spectrum + lastBin + 1);

    const double position = juce::jlimit (0.0, (double) (numBins - 1), 0.5 * (lowHz + highHz) / binHz);
    // With no bin inside, the dB level is interpolated linearly at the middle frequency, clamped
    // to the spectrum. below is capped at numBins - 2, so below + 1 stays in range at Nyquist.
    const int below = std::min ((int) position, numBins - 2);
    const auto fraction = (float) (position - below);
    return spectrum[below] + fraction * (spectrum[below + 1] - spectrum[below]);
}
