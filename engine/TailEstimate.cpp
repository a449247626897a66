#include "TailEstimate.h"

#include "../plugin/ParameterTable.h"
#include "EngineConstants.h"
#include "GrainPitchShifter.h"
#include "NetworkSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvalune
{
namespace
{
    // Group delay of an allpass with delay D and gain g at its resonances,
    // D (1 + g) / (1 - g): the frequencies that ring longest.
    double resonantDelay (double delaySeconds, double g) noexcept
    {
        return delaySeconds * (1.0 + g) / (1.0 - g);
    }

    // Time an allpass with delay D and gain g takes to lose 60 dB on its own.
    double ringTime (double delaySeconds, double g) noexcept
    {
        return delaySeconds * 3.0 / -std::log10 (g);
    }
} // namespace

// The loop gain assumes one pass through a line per loop time, losing 60 dB
// over the decay time. A trip round the tank really takes the four lines, the
// eight slots (the allpass ones at their resonant, longest-ringing delay) and
// one chunk; the 60 dB fall stretches by the ratio of that trip to four loop
// times. A tank allpass with a high gain also rings on by itself, however
// short the decay. The diffusers ahead of the tank add their resonant delays,
// and the shimmer its longest lag. Infinite while frozen. The delays, gains
// and loop time are the engine's own, from the same settings.
double estimateTailSeconds (const float* values, double sampleRate) noexcept
{
    const auto real = [values] (int32_t index) { return toRealValue ((uint32_t) index, (double) values[index]); };

    if (real (freezeIndex) == 1.0)
        return std::numeric_limits<double>::infinity();

    const double rate = (std::isfinite (sampleRate) && sampleRate >= 1.0 && sampleRate < 2.0e9) ? std::floor (sampleRate) : 48000.0;
    const auto samples = (int32_t) rate;
    const auto seconds = [rate] (int32_t delay) { return (double) delay / rate; };
    const NetworkTables tables;
    const auto lateSize = (float) real (lateSizeIndex);
    const auto earlySize = (float) real (earlySizeIndex);
    const float slotScale = tankAllpassScaleFor (real (lateSizeIndex));
    const auto slotGain = (double) tankAllpassCoefficientFor (real (diffuseIndex));

    double trip = seconds (chunkLength) + 4.0 * seconds (plainSlotDelay);
    double slotRing = 0.0;
    for (int32_t j = 0; j < 4; ++j)
    {
        const double slotDelay = seconds (delaySamples (tables.tankAllpassTimesMs[j], slotScale, samples));
        trip += seconds (delaySamples (tables.lineTimesMs[j], lateSize, samples)) + resonantDelay (slotDelay, slotGain);
        slotRing = std::max (slotRing, ringTime (slotDelay, slotGain));
    }

    const auto loopSeconds = (double) loopSecondsFor (lateSize);
    const double tank = std::max (real (decayIndex) * std::max (1.0, trip / (4.0 * loopSeconds)), slotRing);

    double diffusion = 0.0;
    const auto stages = (int32_t) real (stagesIndex);
    for (int32_t i = 0; i < stages; ++i)
        diffusion += resonantDelay (seconds (delaySamples (tables.diffuserTimesMs[i], earlySize, samples)), diffuserCoefficient);

    const double shimmer = real (shimmerIndex) != 0.0 ? seconds (GrainPitchShifter::longestLag) : 0.0;
    return tank + diffusion + shimmer;
}
} // namespace corvalune
