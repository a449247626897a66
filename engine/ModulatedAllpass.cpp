#include "ModulatedAllpass.h"

#include "BlockOperations.h"

#include "Lanes.h"
#include "Sine.h"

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

    // Largest phase step per update for which the phase provably stays finite.
    constexpr float maxPlainStep = 1.0e6f;

    float sineArgument (float phase) noexcept
    {
        return (float) (2.0 * (double) phase * pi);
    }

    float sineAt (float phase) noexcept
    {
        return sineOf (sineArgument (phase));
    }

    int32_t wrapped (int32_t index) noexcept
    {
        return index < 0 ? index + ModulatedAllpass::memoryLength : index;
    }

    // A run whose taps only reach samples written before it: every sample's
    // arithmetic is the scalar one, four samples at a time. Without
    // interpolation the delayed sample is the near tap as it is.
    template <bool interpolated>
    [[gnu::always_inline]] inline void allpassRun (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                   const float* __restrict near, const float* __restrict far,
                                                   float g, float wNear, float wFar, int32_t run) noexcept
    {
        forEachLaneGroup<float> (run, [&] (auto lanes, int32_t k)
        {
            using L = decltype (lanes);
            L delayed = L::load (near + k);
            if constexpr (interpolated)
                delayed = L::load (far + k) * L::broadcast (wFar) + delayed * L::broadcast (wNear);

            const L v = delayed * L::broadcast (g) + L::load (input + k);
            v.store (write + k);
            (delayed - v * L::broadcast (g)).store (out + k);
        });
    }
} // namespace

ModulatedAllpass::ModulatedAllpass() noexcept
{
    // With phase 0 and rate 0 this sets the delay to exactly baseDelay, so the
    // element is usable before the engine writes any setting.
    updateModulation();
}

// Both taps and the write position each cover `run` slots without crossing the
// end of the memory, and the taps only reach samples written before the run.
[[gnu::always_inline]] inline bool ModulatedAllpass::canRunContiguously (int32_t run) const noexcept
{
    return readOffset >= run
           && writeIndex + run <= memoryLength
           && wrapped (writeIndex - readOffset) + run <= memoryLength
           && wrapped (writeIndex - readOffsetNext) + run <= memoryLength;
}

[[gnu::always_inline]] inline void ModulatedAllpass::processRun (const float* input, float* out, int32_t run) noexcept
{
    float* write = memory + writeIndex;
    const float* near = memory + wrapped (writeIndex - readOffset);
    const float* far = memory + wrapped (writeIndex - readOffsetNext);

    if (interpolate)
        allpassRun<true> (input, out, write, near, far, coefficient, weightNear, weightFar, run);
    else
        allpassRun<false> (input, out, write, near, far, coefficient, 1.0f, 0.0f, run);
}

// Read before write: the delay memory never sees the current sample.
void ModulatedAllpass::processSamples (const float* input, float* out, int32_t run) noexcept
{
    int32_t index = writeIndex;

    for (int32_t k = 0; k < run; ++k)
    {
        int32_t nearIndex = index - readOffset;
        int32_t farIndex = index - readOffsetNext;

        if (nearIndex < 0)
            nearIndex += memoryLength;
        if (farIndex < 0)
            farIndex += memoryLength;

        const float near = memory[nearIndex];
        const float far = memory[farIndex];
        const float delayed = interpolate ? far * weightFar + near * weightNear : near;

        const float v = delayed * coefficient + input[k];
        memory[index] = v;
        out[k] = delayed - v * coefficient;

        if (++index == memoryLength)
            index = 0;
    }
}

void ModulatedAllpass::clear() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0f);
    std::fill (std::begin (output), std::end (output), 0.0f);
}

void ModulatedAllpass::clearRecent (int32_t samples) noexcept
{
    zeroRingUpTo (memory, memoryLength, writeIndex, samples);
}

void ModulatedAllpass::updateModulation() noexcept
{
    advancePhase();
    constrainSettings();
    adoptTap (tapAt (sine));
    updateCounter = 0;
}

// One update's step of the modulation phase, and its sine.
void ModulatedAllpass::advancePhase() noexcept
{
    lfoPhase = lfoPhase + (float) modulationInterval * rate;

    if (lfoPhase > 1.0f)
        lfoPhase = (float) ((double) lfoPhase - 1.0);

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0f;

    // Unmodulated elements keep their phase, so their sine is reused.
    if (lfoPhase != sinePhase)
    {
        sinePhase = lfoPhase;
        sine = sineAt (lfoPhase);
    }
}

// count calls of advancePhase, leaving each sine in sines. With a moderate
// step the phase can never leave the finite range (once it is large, the step
// no longer moves it), so the phases are a plain chain of additions and the
// sines, which take far longer, are worked out apart from that chain.
void ModulatedAllpass::advancePhases (float* sines, int32_t count) noexcept
{
    const float step = (float) modulationInterval * rate;

    if (count == 0 || ! (std::abs (step) <= maxPlainStep) || ! std::isfinite (lfoPhase))
    {
        for (int32_t u = 0; u < count; ++u)
        {
            advancePhase();
            sines[u] = sine;
        }
        return;
    }

    float phase = lfoPhase;
    float arguments[Schedule::capacity];

    for (int32_t u = 0; u < count; ++u)
    {
        phase = phase + step;
        if (phase > 1.0f)
            phase = (float) ((double) phase - 1.0);
        arguments[u] = sineArgument (phase);
    }

    sinesOf (arguments, sines, count);

    lfoPhase = phase;
    sinePhase = phase;
    sine = sines[count - 1];
}

void ModulatedAllpass::constrainSettings() noexcept
{
    limits.apply (baseDelay, depth, maxDelay);
}

// The delay for a sine of the modulation: depth * s + baseDelay, kept inside
// the memory, split into whole samples and the weights of the two taps.
ModulatedAllpass::Tap ModulatedAllpass::tapAt (float s) const noexcept
{
    // The fallback is the last line of defence against a NaN depth; never
    // needed for sane settings.
    return Schedule::tapFor (depth * s + (float) baseDelay, (float) baseDelay, maxDelay);
}

// tapAt for many sines.
void ModulatedAllpass::plan (const float* sines, int32_t count, Schedule& schedule, int32_t first) const noexcept
{
    schedule.plan (sines, count, first, depth, baseDelay, maxDelay);
}

void ModulatedAllpass::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, chunkLength);
    if (n <= 0)
        return;

    const int32_t moved = isMoving() ? processMoving (input, n) : 0;
    if (moved == n)
        return;

    if (rate == 0.0f)
        processHeld (input + moved, output + moved, n - moved);
    else
        processModulated (input + moved, output + moved, n - moved);
}

void ModulatedAllpass::moveTo (const Settings& target, int32_t samples) noexcept
{
    if (samples <= 0 && isMoving())
        finishMove();

    if (move.take (target, { baseDelay, coefficient, depth }, samples))
        adopt (target);
}

void ModulatedAllpass::adopt (const Settings& settings) noexcept
{
    baseDelay = settings.baseDelay;
    coefficient = settings.coefficient;
    depth = settings.depth;
}

// The settings arrive, and the tap of the last update follows them, so the
// fast paths carry on from here.
void ModulatedAllpass::finishMove() noexcept
{
    adopt (move.to);
    move.length = 0;
    constrainSettings();
    adoptTap (tapAt (sine));
}

// The interpolated read of a delay of `position` samples behind `index`, as
// the fast paths read it.
float ModulatedAllpass::delayedAt (int32_t index, float position) const noexcept
{
    const Tap tap = Schedule::tapFor (position, 1.0f, maxDelay);
    const float near = memory[wrapped (index - tap.offset)];
    const float far = memory[wrapped (index - tap.offset - 1)];
    return interpolate ? far * tap.weightFar + near * tap.weightNear : near;
}

// Sample by sample while a move lasts, with the modulation updated on the
// same samples as the fast paths update it. Returns the samples rendered,
// up to the end of the move.
int32_t ModulatedAllpass::processMoving (const float* input, int32_t n) noexcept
{
    const Settings& from = move.from;
    const Settings& to = move.to;
    const auto read = move.delayRead<float>();
    const float inverseLength = 1.0f / (float) move.length;

    for (int32_t k = 0; k < n; ++k)
    {
        if (updateCounter >= (uint32_t) modulationInterval)
        {
            advancePhase();
            updateCounter = 0;
        }

        const float m = move.advance (inverseLength);
        const float swing = (from.depth + (to.depth - from.depth) * m) * sine;
        const float g = from.coefficient + (to.coefficient - from.coefficient) * m;

        const auto readAt = [this, index = writeIndex] (float position) { return delayedAt (index, position); };
        const float delayed = read.delayed (readAt, swing, m);

        const float v = delayed * g + input[k];
        memory[writeIndex] = v;
        output[k] = delayed - v * g;
        if (++writeIndex == memoryLength)
            writeIndex = 0;
        ++updateCounter;

        if (move.isOver())
        {
            finishMove();
            return k + 1;
        }
    }
    return n;
}

// The delay is held between modulation updates, so the samples up to the next
// update form a run. An element whose update would change nothing (no
// modulation, settings as last applied) runs on across update points, as far
// as its taps only read samples written before the run.
void ModulatedAllpass::processHeld (const float* input, float* out, int32_t n) noexcept
{
    for (int32_t i = 0; i < n;)
    {
        const bool stationary = isStationary();

        if (updateCounter >= (uint32_t) modulationInterval)
        {
            if (stationary)
                updateCounter = 0;
            else
                updateModulation();
        }

        int32_t run = std::min (n - i, modulationInterval - (int32_t) updateCounter);

        if (stationary)
            run = std::max (run, longestContiguousRun (n - i));

        renderRun (input + i, out + i, run);

        // Samples since the last update point, as if every update had run.
        updateCounter = (updateCounter + (uint32_t) run - 1u) % (uint32_t) modulationInterval + 1u;
        i += run;
    }
}

// A modulated element updates at every update point. All of the chunk's
// updates are worked out first: they depend only on the modulation, so the
// sines are computed back to back instead of each holding up its run.
void ModulatedAllpass::processModulated (const float* input, float* out, int32_t n) noexcept
{
    Schedule schedule;
    const int32_t firstRun = std::min (n, modulationInterval - std::min ((int32_t) updateCounter, modulationInterval));
    const int32_t first = firstRun > 0 ? 1 : 0;

    if (first == 1)
        schedule.set (0, currentTap());

    const int32_t updates = (std::max (n - firstRun, 0) + modulationInterval - 1) / modulationInterval;
    float sines[Schedule::capacity];
    advancePhases (sines, updates);

    if (updates > 0)
    {
        constrainSettings();
        plan (sines, updates, schedule, first);
        adoptTap (schedule.get (first + updates - 1));
    }

    const int32_t count = first + updates;
    updateCounter = n > firstRun ? (uint32_t) ((n - firstRun - 1) % modulationInterval + 1)
                                 : updateCounter + (uint32_t) n;

    int32_t shortest, longest;
    schedule.bounds (count, shortest, longest);

    // Usually nothing in the chunk reaches the end of the memory and every
    // tap lies at least one run back: then each run is one plain loop.
    if (count > 0 && writeIndex + n <= memoryLength && writeIndex - longest - 1 >= 0 && shortest >= modulationInterval)
    {
        renderClearRuns (input, out, schedule, firstRun, n);
        writeIndex += n;
        if (writeIndex == memoryLength)
            writeIndex = 0;
        return;
    }

    // The last run leaves the last update's delay in place, as it should.
    forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run)
    {
        adoptTap (schedule.get (j));
        renderRun (input + i, out + i, run);
    });
}

void ModulatedAllpass::renderClearRuns (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n) noexcept
{
    if (interpolate)
        renderClearRuns<true> (input, out, schedule, firstRun, n);
    else
        renderClearRuns<false> (input, out, schedule, firstRun, n);
}

template <bool interpolated>
void ModulatedAllpass::renderClearRuns (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n) noexcept
{
    float* const write = memory + writeIndex;
    const float g = coefficient;

    forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run)
    {
        const float* near = write + i - schedule.offset[j];
        allpassRun<interpolated> (input + i, out + i, write + i, near, near - 1, g, schedule.weightNear[j], schedule.weightFar[j], run);
    });
}

// Renders one run at the current delay and moves the write position on.
void ModulatedAllpass::renderRun (const float* input, float* out, int32_t run) noexcept
{
    if (canRunContiguously (run))
        processRun (input, out, run);
    else
        processSamples (input, out, run);

    writeIndex += run;
    if (writeIndex >= memoryLength)
        writeIndex -= memoryLength;
}

ModulatedAllpass::Tap ModulatedAllpass::currentTap() const noexcept
{
    return { readOffset, weightNear, weightFar };
}


void ModulatedAllpass::adoptTap (const Tap& tap) noexcept
{
    readOffset = tap.offset;
    readOffsetNext = tap.offset + 1;
    weightNear = tap.weightNear;
    weightFar = tap.weightFar;
}

// The next update would leave the delay exactly as it is.
bool ModulatedAllpass::isStationary() const noexcept
{
    return rate == 0.0f && lfoPhase <= 1.0f && lfoPhase == sinePhase && limits.matches (baseDelay, depth);
}

int32_t ModulatedAllpass::longestContiguousRun (int32_t remaining) const noexcept
{
    return std::min ({ remaining,
                       readOffset,
                       memoryLength - writeIndex,
                       memoryLength - wrapped (writeIndex - readOffset),
                       memoryLength - wrapped (writeIndex - readOffsetNext) });
}
} // namespace corvalune
