#include "GrainPitchShifter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvalune
{
namespace
{
    // The write point runs this far ahead of counter, so a grain reading near
    // counter hears the input of about this many samples ago.
    constexpr int32_t writeLead = GrainPitchShifter::bufferLength / 2;

    constexpr double referenceRate = 48000.0;
    constexpr double referenceGrainLength = 4000.0;

    // Restarted grains begin up to this many samples after the current input.
    constexpr float restartSpread = 300.0f;
    constexpr float restartMinLength = 4000.0f;
    constexpr float randomMax = 32767.0f;

    // Six grains of overlapping windows sum to about sqrt (3) in power.
    constexpr float outputGain = 0.57735026f;

    // Past this many samples counter and grains are brought back by a multiple
    // of the buffer length, which addresses the same slots, so float positions
    // keep their resolution for ever.
    constexpr int32_t counterLimit = 1000000;

    int32_t slotOf (int32_t index) noexcept
    {
        const int32_t slot = index % GrainPitchShifter::bufferLength;
        return slot < 0 ? slot + GrainPitchShifter::bufferLength : slot;
    }

    // Smoothed triangle 3u^2 - 2u^3 over the grain, 0 before it starts.
    float windowAt (float t) noexcept
    {
        if (t < 0.0f)
            return 0.0f;

        const float u = t <= 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
        const float rest = 1.0f - u;
        return (1.0f - rest * rest) * u + u * u * (1.0f - u);
    }
} // namespace

GrainPitchShifter::GrainPitchShifter (float shiftRatio, int32_t newSampleRate) noexcept
    : ratio (shiftRatio)
{
    init (newSampleRate);
}

void GrainPitchShifter::init (int32_t newSampleRate) noexcept
{
    clearBuffer();

    // At least one sample, so that no grain divides by a zero length.
    const auto length = std::max ((int32_t) ((double) newSampleRate / referenceRate * referenceGrainLength), 1);
    const int32_t spacing = length / 6;

    for (int32_t g = 0; g < numGrains; ++g)
    {
        auto& grain = grains[g];
        grain.start = g * spacing;
        grain.length = length;
        grain.step = ratio;
        grain.position = 0.0f;
    }

    counter = 0;
    sampleRate = newSampleRate;
}

void GrainPitchShifter::process (const float* input, float* output, int32_t numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    for (int32_t i = 0; i < numSamples; ++i)
        buffer[slotOf (counter + writeLead + i)] = input[i];

    std::fill (output, output + numSamples, 0.0f);

    for (auto& grain : grains)
    {
        const int32_t rendered = renderGrain (grain, output, 0, numSamples);

        if (grain.active)
            continue;

        // The successor takes over at the very sample where its predecessor
        // ended, starting from window 0, so the hand-over makes no click.
        restartGrain (grain, rendered);

        if (rendered < numSamples)
            renderGrain (grain, output, rendered, numSamples);
    }

    for (int32_t i = 0; i < numSamples; ++i)
        output[i] *= outputGain;

    counter += numSamples;

    if (counter > counterLimit)
        reduceCounter();
}

void GrainPitchShifter::clearBuffer() noexcept
{
    std::fill (std::begin (buffer), std::end (buffer), 0.0f);
}

//==============================================================================
int32_t GrainPitchShifter::renderGrain (Grain& grain, float* output, int32_t from, int32_t to) const noexcept
{
    const auto start = (float) grain.start;
    const auto length = (float) grain.length;
    const auto end = (float) (grain.start + grain.length);
    float position = grain.position;
    int32_t i = from;

    for (; i < to && grain.active; ++i)
    {
        const float w = windowAt ((position - start) / length);

        // floor and ceil by truncation, exact for every position a grain can
        // reach; the upper tap is the next slot unless the position is whole.
        auto lo = (int32_t) position;
        if ((float) lo > position)
            --lo;
        const float f = position - (float) lo;
        const int32_t loSlot = slotOf (lo);
        const int32_t hiSlot = f == 0.0f ? loSlot : (loSlot + 1 == bufferLength ? 0 : loSlot + 1);
        const float s = buffer[hiSlot] * f + buffer[loSlot] * (1.0f - f);

        output[i] += s * w;

        position += grain.step;
        grain.active = position < end;
    }

    grain.position = position;
    return i - from;
}

void GrainPitchShifter::restartGrain (Grain& grain, int32_t offset) noexcept
{
    const auto r1 = (float) nextRandom();
    const auto r2 = (float) nextRandom();

    grain.start = (int32_t) ((float) (counter + offset) + r1 / randomMax * restartSpread);
    grain.position = (float) grain.start;
    grain.length = (int32_t) ((r2 / randomMax + 1.0f) * restartMinLength);
    grain.active = true;
}

// Lowers counter and every grain by multiples of the buffer length: each keeps
// the slots it reads and its window value, so the output runs on seamlessly.
void GrainPitchShifter::reduceCounter() noexcept
{
    counter = slotOf (counter);

    for (auto& grain : grains)
    {
        const int32_t shift = grain.start - slotOf (grain.start);
        grain.start -= shift;
        grain.position -= (float) shift;
    }
}

// Linear congruential generator, 0..32767, with its state in the instance:
// the draws of one shifter never depend on what any other shifter does.
int32_t GrainPitchShifter::nextRandom() noexcept
{
    randomState = randomState * 214013u + 2531011u;
    return (int32_t) ((randomState >> 16) & 0x7fffu);
}
} // namespace corvalune
