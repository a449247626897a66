#include "Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace
{
// A K-weighted mean square of one full-scale sine at 997 Hz reads 0 LUFS
// less the filter's gain there.
constexpr double loudnessOffset = -0.691;

struct Biquad
{
    std::array<double, 3> b {}, a {};
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b[0] * x + z1;
        z1 = b[1] * x - a[1] * y + z2;
        z2 = b[2] * x - a[2] * y;
        return y;
    }
};

// The two stages of the K-weighting, from their analogue prototypes, so that
// any rate gets them; at 48 kHz they give the coefficients the standard lists.
Biquad headShelf (double sampleRate)
{
    constexpr double centreHz = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan (juce::MathConstants<double>::pi * centreHz / sampleRate);
    const double vh = std::pow (10.0, gainDb / 20.0);
    const double vb = std::pow (vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;

    Biquad shelf;
    shelf.b = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0 };
    shelf.a = { 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    return shelf;
}

Biquad lowCut (double sampleRate)
{
    constexpr double cornerHz = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan (juce::MathConstants<double>::pi * cornerHz / sampleRate);
    const double a0 = 1.0 + k / q + k * k;

    Biquad highPass;
    highPass.b = { 1.0, -2.0, 1.0 };
    highPass.a = { 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    return highPass;
}

// The K-weighted energy of each 100 ms step of one channel.
std::vector<double> weightedStepEnergy (const float* samples, int numSamples, double sampleRate, int stepLength)
{
    auto shelf = headShelf (sampleRate);
    auto highPass = lowCut (sampleRate);
    std::vector<double> steps ((size_t) (numSamples / stepLength), 0.0);

    for (int i = 0; i < (int) steps.size() * stepLength; ++i)
    {
        const double y = highPass.process (shelf.process ((double) samples[i]));
        steps[(size_t) (i / stepLength)] += y * y;
    }
    return steps;
}

double toLufs (double meanSquare)
{
    return loudnessOffset + 10.0 * std::log10 (meanSquare);
}

// Windowed-sinc interpolation to `factor` times the rate: phase 0 is the
// input itself, so the true peak is never below the sample peak.
constexpr int tapsPerPhase = 32;

std::vector<double> interpolationKernel (int factor)
{
    const int length = tapsPerPhase * factor;
    std::vector<double> kernel ((size_t) length);
    const double centre = 0.5 * length;

    for (int i = 0; i < length; ++i)
    {
        const double x = (i - centre) / factor;
        const double sinc = x == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
        const double phase = 2.0 * juce::MathConstants<double>::pi * i / length;
        const double blackman = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2.0 * phase);
        kernel[(size_t) i] = sinc * blackman;
    }
    return kernel;
}

double channelTruePeak (const float* samples, int numSamples, int factor, const std::vector<double>& kernel)
{
    double peak = 0.0;
    const int half = tapsPerPhase / 2;

    for (int n = 0; n < numSamples; ++n)
    {
        peak = std::max (peak, std::abs ((double) samples[n]));

        // Between sample n and n + 1: output phase p sums the input around n.
        for (int p = 1; p < factor; ++p)
        {
            double sum = 0.0;
            for (int k = 0; k < tapsPerPhase; ++k)
            {
                const int index = n + half - k;
                if (index >= 0 && index < numSamples)
                    sum += kernel[(size_t) (k * factor + p)] * samples[index];
            }
            peak = std::max (peak, std::abs (sum));
        }
    }
    return peak;
}
} // namespace

std::optional<double> Loudness::integratedLufs (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    const int stepLength = (int) std::lround (stepSeconds * sampleRate);
    const int stepsPerBlock = (int) std::lround (blockSeconds / stepSeconds);
    if (stepLength <= 0 || signal.getNumChannels() == 0)
        return std::nullopt;

    // Every channel counts with weight 1 (left, right, centre).
    std::vector<double> steps ((size_t) (signal.getNumSamples() / stepLength), 0.0);
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
    {
        const auto energy = weightedStepEnergy (signal.getReadPointer (channel), signal.getNumSamples(), sampleRate, stepLength);
        std::transform (steps.begin(), steps.end(), energy.begin(), steps.begin(), std::plus<double>());
    }

    std::vector<double> blocks;
    for (size_t first = 0; first + (size_t) stepsPerBlock <= steps.size(); ++first)
        blocks.push_back (std::accumulate (steps.begin() + (long) first, steps.begin() + (long) first + stepsPerBlock, 0.0)
                          / (stepsPerBlock * stepLength));

    const auto gatedMean = [&blocks] (double gateLufs) -> std::optional<double>
    {
        double sum = 0.0;
        int count = 0;
        for (const double block : blocks)
            if (block > 0.0 && toLufs (block) > gateLufs)
            {
                sum += block;
                ++count;
            }
        return count > 0 ? std::optional<double> (sum / count) : std::nullopt;
    };

    const auto aboveAbsolute = gatedMean (absoluteGateLufs);
    if (! aboveAbsolute)
        return std::nullopt;

    const auto aboveRelative = gatedMean (toLufs (*aboveAbsolute) + relativeGateLu);
    return toLufs (aboveRelative.value_or (*aboveAbsolute));
}

std::optional<double> Loudness::truePeakDb (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    const int factor = std::max (1, (int) std::ceil (192000.0 / sampleRate - 1.0e-9));
    const auto kernel = interpolationKernel (factor);
    double peak = 0.0;

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        peak = std::max (peak, channelTruePeak (signal.getReadPointer (channel), signal.getNumSamples(), factor, kernel));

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
