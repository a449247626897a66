#include "TailEstimate.h"

#include "../plugin/ParameterTable.h"
#include "EngineConstants.h"
#include "NetworkTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvalune
{
// The loop gain is set so that one pass per loop time (0.15 s * sqrt(late
// size)) loses 60 dB over the decay time. A hop through the tank actually takes
// its line's delay, two allpass slots and, for line 0, one chunk; when that is
// longer than the loop time, the 60 dB fall stretches by the same ratio. On top
// come the delays before the tank (the heard diffusers) and one hop to reach
// the outputs.
double estimateTailSeconds (const float* values, double sampleRate) noexcept
{
    const auto real = [values] (int32_t index) { return toRealValue ((uint32_t) index, (double) values[index]); };

    if (real (freezeIndex) == 1.0)
        return std::numeric_limits<double>::infinity();

    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    const NetworkTables tables;
    const double lateSize = real (lateSizeIndex);
    const double slotScale = lateSize * 0.8 + 0.2;
    const double plainSlotSeconds = 100.0 / rate;

    double longestHop = 0.0;
    for (int32_t line = 0; line < 4; ++line)
    {
        const double slots = line < 2 ? (tables.tankAllpassTimesMs[2 * line] + tables.tankAllpassTimesMs[2 * line + 1]) * 0.001 * slotScale
                                      : 2.0 * plainSlotSeconds;
        const double chunk = line == 0 ? maxChunkSize / rate : 0.0;
        longestHop = std::max (longestHop, tables.lineTimesMs[line] * 0.001 * lateSize + slots + chunk);
    }

    const double loopTime = 0.15 * std::sqrt (lateSize);
    const double decay = real (decayIndex) * std::max (1.0, longestHop / loopTime);

    double diffusion = 0.0;
    const auto stages = (int32_t) real (stagesIndex);
    for (int32_t i = 0; i < stages; ++i)
        diffusion += tables.diffuserTimesMs[i] * 0.001 * real (earlySizeIndex);

    return decay + diffusion + longestHop;
}
} // namespace corvalune
