#include "ModulatedDelayLine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvalune
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Longest delay the memory serves with room for the far tap.
    constexpr int32_t maxDelay = ModulatedDelayLine::memoryLength - 2;

    int32_t wrapBelowZero (int32_t index) noexcept
    {
        return index < 0 ? index + ModulatedDelayLine::memoryLength : index;
    }

    int32_t advance (int32_t index) noexcept
    {
        return index + 1 == ModulatedDelayLine::memoryLength ? 0 : index + 1;
    }
} // namespace

ModulatedDelayLine::ModulatedDelayLine() noexcept
{
    // With phase 0 and rate 0 this sets the delay to exactly baseDelay.
    updateModulation();
}

void ModulatedDelayLine::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, maxChunkSize);

    for (int32_t i = 0; i < n; ++i)
    {
        if (sampleCounter % modulationInterval == 0)
            updateModulation();

        // Write first, then read: a delay of D returns the input of D samples ago.
        memory[writeIndex] = input[i];

        const auto near = (double) memory[readIndex];
        const auto far = (double) memory[readIndexFar];
        output[i] = (float) (near * weightNear + far * weightFar);

        writeIndex = advance (writeIndex);
        readIndex = advance (readIndex);
        readIndexFar = advance (readIndexFar);
        ++sampleCounter;
    }
}

void ModulatedDelayLine::clear() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0f);
    std::fill (std::begin (output), std::end (output), 0.0f);
}

void ModulatedDelayLine::updateModulation() noexcept
{
    lfoPhase = lfoPhase + (double) modulationInterval * rate;

    if (lfoPhase > 1.0)
        lfoPhase = lfoPhase - 1.0;

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0;

    const auto s = (double) std::sin ((float) (2.0 * lfoPhase * pi));

    constrainSettings();

    double position = depth * s + (double) baseDelay;

    // Last line of defence against a NaN depth; never active for sane settings.
    if (std::isnan (position))
        position = (double) baseDelay;

    position = std::clamp (position, 1.0, (double) maxDelay);

    const auto whole = (int32_t) position;
    weightFar = position - (double) whole;
    weightNear = 1.0 - weightFar;
    readIndex = wrapBelowZero (writeIndex - whole);
    readIndexFar = wrapBelowZero (readIndex - 1);
}

// Keeps baseDelay +- depth inside 1 .. maxDelay. The clamp of a depth that
// reaches the base delay is part of the sound at very low sample rates; the
// other guards only matter for settings outside what the engine produces.
void ModulatedDelayLine::constrainSettings() noexcept
{
    baseDelay = std::clamp (baseDelay, 1, maxDelay);

    if (depth >= (double) baseDelay)
        depth = (double) (baseDelay - 1);

    const auto headroom = (double) (maxDelay - baseDelay);

    if (depth > headroom)
        depth = headroom;

    // A negative depth swings the other way round: mirror both limits.
    if (-depth >= (double) baseDelay)
        depth = -(double) (baseDelay - 1);

    if (-depth > headroom)
        depth = -headroom;
}
} // namespace corvalune
