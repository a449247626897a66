#include "Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct MeterDeleter
{
    void operator() (ebur128_state* meter) const noexcept { ebur128_destroy (&meter); }
};

using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

// The meter takes interleaved frames; they go in this many at a time.
constexpr int framesPerChunk = 4096;

// Silence after the signal, so that the true-peak interpolator (a short
// filter with a few samples of delay) also sees the signal's last samples:
// outside the signal counts as zero, as at its start.
constexpr int flushFrames = 64;

// A meter in `mode` that has heard the whole signal, then `trailingZeros`
// frames of silence; nothing when the meter cannot be made.
Meter meterAfter (const juce::AudioBuffer<float>& signal, double sampleRate, int mode, int trailingZeros)
{
    const int channels = signal.getNumChannels();
    const auto rate = (unsigned long) std::lround (sampleRate);
    if (channels <= 0 || rate == 0)
        return nullptr;

    Meter meter (ebur128_init ((unsigned int) channels, rate, mode));
    if (meter == nullptr)
        return nullptr;

    for (int channel = 0; channel < channels; ++channel)
        if (ebur128_set_channel (meter.get(), (unsigned int) channel, EBUR128_CENTER) != EBUR128_SUCCESS)
            return nullptr;

    std::vector<float> frames ((size_t) (framesPerChunk * channels));
    const int total = signal.getNumSamples() + trailingZeros;
    for (int first = 0; first < total; first += framesPerChunk)
    {
        const int count = std::min (framesPerChunk, total - first);
        for (int i = 0; i < count; ++i)
            for (int channel = 0; channel < channels; ++channel)
                frames[(size_t) (i * channels + channel)] = first + i < signal.getNumSamples() ? signal.getSample (channel, first + i) : 0.0f;

        if (ebur128_add_frames_float (meter.get(), frames.data(), (size_t) count) != EBUR128_SUCCESS)
            return nullptr;
    }
    return meter;
}
} // namespace

std::optional<double> Loudness::integratedLufs (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    const auto meter = meterAfter (signal, sampleRate, EBUR128_MODE_I, 0);
    double lufs = 0.0;
    if (meter == nullptr || ebur128_loudness_global (meter.get(), &lufs) != EBUR128_SUCCESS)
        return std::nullopt;

    // The meter reads minus infinity when no block passes the gates.
    return std::isfinite (lufs) ? std::optional<double> (lufs) : std::nullopt;
}

std::optional<double> Loudness::truePeakDb (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    const auto meter = meterAfter (signal, sampleRate, EBUR128_MODE_TRUE_PEAK, flushFrames);
    if (meter == nullptr)
        return std::nullopt;

    double peak = 0.0;
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
    {
        double channelPeak = 0.0;
        if (ebur128_true_peak (meter.get(), (unsigned int) channel, &channelPeak) != EBUR128_SUCCESS)
            return std::nullopt;
        peak = std::max (peak, channelPeak);
    }
    return peak > 0.0 ? std::optional<double> (20.0 * std::log10 (peak)) : std::nullopt;
}

LoudnessReport Loudness::measure (const juce::AudioBuffer<float>& signal, double sampleRate, bool throughResponse)
{
    LoudnessReport report;
    report.throughResponse = throughResponse;
    report.integratedLufs = integratedLufs (signal, sampleRate);
    report.truePeakDbtp = truePeakDb (signal, sampleRate);

    const int settled = std::min (signal.getNumSamples(), (int) std::lround (settledSeconds * sampleRate));
    const juce::AudioBuffer<float> end (const_cast<float* const*> (signal.getArrayOfReadPointers()), signal.getNumChannels(),
                                        signal.getNumSamples() - settled, settled);
    report.settledLufs = integratedLufs (end, sampleRate);
    return report;
}
