#include "PinkNoise.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace
{
// Fixed, so that every measurement hears the same noise.
constexpr std::uint32_t seed = 20250613;

// Gaussian white noise from the standard generator's integers (the library's
// own distributions differ between implementations).
class WhiteNoise
{
public:
    double next()
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }

        const double u1 = (generator() + 0.5) / 4294967296.0;
        const double u2 = (generator() + 0.5) / 4294967296.0;
        const double radius = std::sqrt (-2.0 * std::log (u1));
        spare = radius * std::sin (2.0 * juce::MathConstants<double>::pi * u2);
        hasSpare = true;
        return radius * std::cos (2.0 * juce::MathConstants<double>::pi * u2);
    }

private:
    std::mt19937 generator { seed };
    double spare = 0.0;
    bool hasSpare = false;
};

// Below the audible range the shaping stops, so that the octaves nobody
// hears take no share of the level: the noise stays white there. The noise
// knows no sample rate, so the limit is in cycles per sample: 20 Hz at 48 kHz.
constexpr double lowestShapedCyclesPerSample = 20.0 / 48000.0;

// Pink from white in the frequency domain: every bin's amplitude scaled by
// 1/sqrt(f), so the power falls as 1/f and each octave holds the same energy.
// `samples` is a whole FFT block; the result is periodic over it.
void shapeToPink (std::vector<float>& samples, const juce::dsp::FFT& fft)
{
    const int size = fft.getSize();
    fft.performRealOnlyForwardTransform (samples.data(), true);

    samples[0] = samples[1] = 0.0f; // no DC
    for (int bin = 1; bin <= size / 2; ++bin)
    {
        const double cyclesPerSample = (double) bin / size;
        const auto gain = (float) (1.0 / std::sqrt (std::max (cyclesPerSample, lowestShapedCyclesPerSample)));
        samples[(size_t) (2 * bin)] *= gain;
        samples[(size_t) (2 * bin + 1)] *= gain;
    }

    fft.performRealOnlyInverseTransform (samples.data());
}
} // namespace

std::vector<float> PinkNoise::make (int numSamples)
{
    std::vector<float> noise ((size_t) std::max (0, numSamples));
    if (noise.empty())
        return noise;

    // One block of white noise, at least as long as the noise asked for.
    const juce::dsp::FFT fft (std::max (1, (int) std::ceil (std::log2 ((double) numSamples))));
    std::vector<float> block ((size_t) (2 * fft.getSize()), 0.0f);
    WhiteNoise white;
    std::generate (block.begin(), block.begin() + fft.getSize(), [&white] { return (float) white.next(); });

    shapeToPink (block, fft);

    double sumOfSquares = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sumOfSquares += (double) block[(size_t) i] * block[(size_t) i];
    if (sumOfSquares <= 0.0)
        return noise;

    const double scale = std::pow (10.0, rmsDbfs / 20.0) / std::sqrt (sumOfSquares / numSamples);
    for (int i = 0; i < numSamples; ++i)
        noise[(size_t) i] = (float) (scale * block[(size_t) i]);
    return noise;
}

juce::AudioBuffer<float> PinkNoise::throughResponse (const juce::AudioBuffer<float>& response, double sampleRate, double seconds)
{
    const int length = std::max (1, (int) std::lround (seconds * sampleRate));
    const auto noise = make (length);
    juce::AudioBuffer<float> output (response.getNumChannels(), length);
    output.clear();

    // Only the first `length` samples of the response reach the output.
    const int used = std::min (response.getNumSamples(), length);
    const int order = (int) std::ceil (std::log2 ((double) (length + used)));
    const juce::dsp::FFT fft (order);
    const int size = fft.getSize();

    std::vector<float> noiseSpectrum ((size_t) (2 * size), 0.0f);
    std::copy (noise.begin(), noise.end(), noiseSpectrum.begin());
    fft.performRealOnlyForwardTransform (noiseSpectrum.data(), true);

    std::vector<float> work ((size_t) (2 * size));
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        std::copy (response.getReadPointer (channel), response.getReadPointer (channel) + used, work.begin());
        fft.performRealOnlyForwardTransform (work.data(), true);

        for (int bin = 0; bin <= size / 2; ++bin)
        {
            const std::complex<float> product = std::complex<float> (work[(size_t) (2 * bin)], work[(size_t) (2 * bin + 1)])
                                                * std::complex<float> (noiseSpectrum[(size_t) (2 * bin)], noiseSpectrum[(size_t) (2 * bin + 1)]);
            work[(size_t) (2 * bin)] = product.real();
            work[(size_t) (2 * bin + 1)] = product.imag();
        }

        fft.performRealOnlyInverseTransform (work.data());
        output.copyFrom (channel, 0, work.data(), length);
    }

    return output;
}
