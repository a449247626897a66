/*
 * Slides a window along the response from the onset in fixed steps. At each centre it averages the
 * per-channel normalised echo density into the report's profile and notes the first step that
 * reaches the diffuse threshold. Windows near the start or end of the response are clipped, so
 * they hold fewer samples.
 */
#include "EchoDensity.h"

#include <cmath>

namespace
{
// The density at one window of one channel: 0 for silence.
double windowDensity (const float* samples, int begin, int end)
{
    double sumOfSquares = 0.0;
    for (int i = begin; i < end; ++i)
        sumOfSquares += (double) samples[i] * samples[i];

    // Without this, an empty window or an all-zero one would divide by zero below.
    if (end <= begin || sumOfSquares <= 0.0)
        return 0.0;

    const double deviation = std::sqrt (sumOfSquares / (end - begin));
    int outside = 0;
    for (int i = begin; i < end; ++i)
        outside += std::abs ((double) samples[i]) > deviation ? 1 : 0;

    static const double gaussianOutside = std::erfc (1.0 / std::sqrt (2.0));
    return (double) outside / (end - begin) / gaussianOutside;
}
} // namespace

EchoDensityReport EchoDensity::measure (const juce::AudioBuffer<float>& response, double sampleRate, int onset)
{
    EchoDensityReport report;
    report.stepSeconds = stepSeconds;

    const int numSamples = response.getNumSamples();
    // At 48 kHz the 20 ms window gives a half width of 480 samples, so each window spans 960
    // samples about its centre.
    const int halfWindow = std::max (1, (int) std::lround (0.5 * windowSeconds * sampleRate));
    const int steps = (int) std::lround (spanSeconds / stepSeconds);

    for (int step = 0; step <= steps; ++step)
    {
        const int centre = onset + (int) std::lround (step * stepSeconds * sampleRate);
        if (centre >= numSamples)
            break;

        const int begin = std::max (0, centre - halfWindow);
        const int end = std::min (numSamples, centre + halfWindow);
        double sum = 0.0;
        for (int channel = 0; channel < response.getNumChannels(); ++channel)
            sum += windowDensity (response.getReadPointer (channel), begin, end);

        const double density = response.getNumChannels() > 0 ? sum / response.getNumChannels() : 0.0;
        report.profile.push_back ((float) density);

        if (! report.reachSeconds && density >= diffuseDensity)
            report.reachSeconds = step * stepSeconds;
    }

    return report;
}
