#include "PinkNoise.h"

#include <juce_dsp/juce_dsp.h>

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

// Seven first-order sections whose sum falls 3 dB per octave within half a
// decibel over the audible range.
class PinkingFilter
{
public:
    double process (double white) noexcept
    {
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        return pink;
    }

private:
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0, b6 = 0.0;
};
} // namespace

std::vector<float> PinkNoise::make (int numSamples)
{
    WhiteNoise white;
    PinkingFilter filter;

    // The slowest section settles before the noise starts.
    for (int i = 0; i < 20000; ++i)
        filter.process (white.next());

    std::vector<double> pink ((size_t) std::max (0, numSamples));
    double sumOfSquares = 0.0;
    for (auto& value : pink)
    {
        value = filter.process (white.next());
        sumOfSquares += value * value;
    }

    std::vector<float> noise (pink.size());
    if (sumOfSquares <= 0.0)
        return noise;

    const double scale = std::pow (10.0, rmsDbfs / 20.0) / std::sqrt (sumOfSquares / (double) pink.size());
    for (size_t i = 0; i < pink.size(); ++i)
        noise[i] = (float) (scale * pink[i]);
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
