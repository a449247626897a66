#include "TailEstimate.h"

#include "../plugin/ParameterTable.h"
#include "EngineConstants.h"
#include "NetworkTables.h"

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

    // Longest delay of the shimmer voices: a down grain falls up to
    // 4000 + 8000 samples behind the input.
    constexpr double shimmerLagSamples = 12000.0;
} // namespace

// The loop gain assumes one pass through a line per loop time (0.15 s * sqrt
// (late size)), losing 60 dB over the decay time. A trip round the tank really
// takes the four lines, the eight slots (the allpass ones at their resonant,
// longest-ringing delay) and one chunk; the 60 dB fall stretches by the ratio
// of that trip to four loop times. A tank allpass with a high gain also rings
// on by itself, however short the decay. The diffusers ahead of the tank add
// their resonant delays, and the shimmer its lag. Infinite while frozen.
double estimateTailSeconds (const float* values, double sampleRate) noexcept
{
    const auto real = [values] (int32_t index) { return toRealValue ((uint32_t) index, (double) values[index]); };

    if (real (freezeIndex) == 1.0)
        return std::numeric_limits<double>::infinity();

    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    const NetworkTables tables;
    const double lateSize = real (lateSizeIndex);
    const double slotScale = lateSize * 0.8 + 0.2;
    const double slotGain = (1.0 - real (diffuseIndex)) * 0.47 + 0.5;

    double trip = chunkLength / rate + 4.0 * 100.0 / rate;   // the chunk and the four plain slots
    double slotRing = 0.0;
    for (int32_t j = 0; j < 4; ++j)
    {
        const double slotDelay = tables.tankAllpassTimesMs[j] * 0.001 * slotScale;
        trip += tables.lineTimesMs[j] * 0.001 * lateSize + resonantDelay (slotDelay, slotGain);
        slotRing = std::max (slotRing, ringTime (slotDelay, slotGain));
    }

    const double loopTime = 0.15 * std::sqrt (lateSize);
    const double tank = std::max (real (decayIndex) * std::max (1.0, trip / (4.0 * loopTime)), slotRing);

    double diffusion = 0.0;
    const auto stages = (int32_t) real (stagesIndex);
    for (int32_t i = 0; i < stages; ++i)
        diffusion += resonantDelay (tables.diffuserTimesMs[i] * 0.001 * real (earlySizeIndex), diffuserCoefficient);

    const double shimmer = real (shimmerIndex) != 0.0 ? shimmerLagSamples / rate : 0.0;
    return tank + diffusion + shimmer;
}
} // namespace corvalune
