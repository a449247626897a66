#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The fixed test signal for loudness: pink noise (equal energy per octave),
// the same every time, at -20 dBFS RMS. Seeded white noise, its spectrum
// scaled by 1/sqrt(f) with one FFT over the whole length.
class PinkNoise
{
public:
    static constexpr double rmsDbfs = -20.0;
    static constexpr double defaultSeconds = 10.0;

    [[nodiscard]] static std::vector<float> make (int numSamples);

    // What the noise becomes through an impulse response: the first
    // `seconds` of their convolution, while the noise plays, one channel per
    // channel of the response.
    [[nodiscard]] static juce::AudioBuffer<float> throughResponse (const juce::AudioBuffer<float>& response,
                                                                   double sampleRate, double seconds = defaultSeconds);
};
