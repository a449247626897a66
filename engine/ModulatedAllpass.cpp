#include "ModulatedAllpass.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvalune
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Longest delay the memory serves with room for the far tap.
    constexpr int32_t maxDelay = ModulatedAllpass::memoryLength - 2;
} // namespace

ModulatedAllpass::ModulatedAllpass() noexcept
{
    // With phase 0 and rate 0 this sets the delay to exactly baseDelay, so the
    // element is usable before the engine writes any setting.
    updateModulation();
}

void ModulatedAllpass::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, maxChunkSize);

    for (int32_t i = 0; i < n; ++i)
    {
        if (updateCounter >= (uint32_t) modulationInterval)
            updateModulation();

        int32_t nearIndex = writeIndex - readOffset;
        int32_t farIndex = writeIndex - readOffsetNext;

        if (nearIndex < 0)
            nearIndex += memoryLength;
        if (farIndex < 0)
            farIndex += memoryLength;

        const float near = memory[nearIndex];
        const float far = memory[farIndex];
        const float delayed = interpolate ? far * weightFar + near * weightNear : near;

        // Read before write: the delay memory never sees the current sample.
        const float v = delayed * coefficient + input[i];
        memory[writeIndex] = v;
        output[i] = delayed - v * coefficient;

        if (++writeIndex == memoryLength)
            writeIndex = 0;

        ++updateCounter;
    }
}

void ModulatedAllpass::clear() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0f);
    std::fill (std::begin (output), std::end (output), 0.0f);
}

void ModulatedAllpass::updateModulation() noexcept
{
    lfoPhase = lfoPhase + (float) modulationInterval * rate;

    if (lfoPhase > 1.0f)
        lfoPhase = (float) ((double) lfoPhase - 1.0);

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0f;

    const float s = std::sin ((float) (2.0 * (double) lfoPhase * pi));

    constrainSettings();

    float position = depth * s + (float) baseDelay;

    // Last line of defence against a NaN depth; never active for sane settings.
    if (std::isnan (position))
        position = (float) baseDelay;

    position = std::clamp (position, 1.0f, (float) maxDelay);

    readOffset = (int32_t) position;
    weightFar = position - (float) readOffset;
    weightNear = 1.0f - weightFar;
    readOffsetNext = readOffset + 1;
    updateCounter = 0;
}

// Keeps baseDelay +- depth inside 1 .. maxDelay. The clamp of a depth that
// reaches the base delay is part of the sound at very low sample rates; the
// other guards only matter for settings outside what the engine produces.
void ModulatedAllpass::constrainSettings() noexcept
{
    baseDelay = std::clamp (baseDelay, 1, maxDelay);

    if (depth >= (float) baseDelay)
        depth = (float) (baseDelay - 1);

    const auto headroom = (float) (maxDelay - baseDelay);

    if (depth > headroom)
        depth = headroom;

    // A negative depth swings the other way round: mirror both limits.
    if (-depth >= (float) baseDelay)
        depth = -(float) (baseDelay - 1);

    if (-depth > headroom)
        depth = -headroom;
}
} // namespace corvalune
