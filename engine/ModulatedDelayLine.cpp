#include "ModulatedDelayLine.h"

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
    constexpr int32_t maxDelay = ModulatedDelayLine::memoryLength - 2;

    int32_t wrapBelowZero (int32_t index) noexcept
    {
        return index < 0 ? index + ModulatedDelayLine::memoryLength : index;
    }

    int32_t advance (int32_t index) noexcept
    {
        return index + 1 == ModulatedDelayLine::memoryLength ? 0 : index + 1;
    }

    // Largest phase step per update for which the phase provably stays finite.
    constexpr double maxPlainStep = 1.0e6;

    float sineArgument (double phase) noexcept
    {
        return (float) (2.0 * phase * pi);
    }

    double sineAt (double phase) noexcept
    {
        return (double) sineOf (sineArgument (phase));
    }

    // Interpolated reads of one run whose taps lie clear of the memory's end.
    void readRun (const float* __restrict near, const float* __restrict far, float* __restrict out,
                  double wNear, double wFar, int32_t run) noexcept
    {
        forEachLaneGroup<float> (run, [&] (auto lanes, int32_t k)
        {
            using L = decltype (lanes);
            using D = decltype (widen (L {}));
            narrow (widen (L::load (near + k)) * D::broadcast (wNear) + widen (L::load (far + k)) * D::broadcast (wFar)).store (out + k);
        });
    }

    int32_t advanceBy (int32_t index, int32_t count) noexcept
    {
        index += count;
        return index >= ModulatedDelayLine::memoryLength ? index - ModulatedDelayLine::memoryLength : index;
    }
} // namespace

ModulatedDelayLine::ModulatedDelayLine() noexcept
{
    // With phase 0 and rate 0 this sets the delay to exactly baseDelay.
    updateModulation();
}

// The delay is held between modulation updates. All of the chunk's updates
// are worked out first: they depend only on the modulation, so the sines are
// computed back to back instead of each holding up the samples after it.
void ModulatedDelayLine::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, chunkLength);
    if (n <= 0)
        return;

    const int32_t moved = isMoving() ? processMoving (input, n) : 0;
    if (moved < n)
        processSteady (input + moved, output + moved, n - moved);
}

void ModulatedDelayLine::processSteady (const float* input, float* out, int32_t n) noexcept
{
    const auto phase = (int32_t) (sampleCounter % modulationInterval);
    const int32_t firstRun = std::min (n, phase == 0 ? 0 : modulationInterval - phase);
    const int32_t first = firstRun > 0 ? 1 : 0;
    const int32_t updates = (n - firstRun + modulationInterval - 1) / modulationInterval;

    Schedule schedule;

    if (first == 1)
        schedule.set (0, currentTap());

    if (updates > 0)
    {
        double sines[Schedule::capacity];
        advancePhases (sines, updates);
        constrainSettings();
        plan (sines, updates, schedule, first);
        adoptTap (schedule.get (first + updates - 1));
    }

    const int32_t count = first + updates;
    int32_t shortest, longest;
    schedule.bounds (count, shortest, longest);

    // Usually neither the writes nor the taps reach the end of the memory:
    // then the chunk is written in one go and each run read in one loop.
    if (writeIndex + n <= memoryLength && writeIndex - longest - 1 >= 0)
    {
        renderClearChunk (input, out, schedule, firstRun, n);
    }
    else
    {
        // The last run leaves the last update's delay in place, as it should.
        forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run)
        {
            adoptTap (schedule.get (j));
            processSamples (input + i, out + i, run);
            writeIndex = advanceBy (writeIndex, run);
        });
    }

    sampleCounter += n;
}

// Every tap lies behind the sample being written and before the memory's
// end, so writing the whole chunk first changes no read.
void ModulatedDelayLine::renderClearChunk (const float* input, float* out, const Schedule& schedule, int32_t firstRun, int32_t n) noexcept
{
    float* const write = memory + writeIndex;
    std::copy (input, input + n, write);

    forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run)
    {
        const float* near = write + i - schedule.offset[j];
        readRun (near, near - 1, out + i, schedule.weightNear[j], schedule.weightFar[j], run);
    });

    writeIndex += n;
    if (writeIndex == memoryLength)
        writeIndex = 0;
}

// Write first, then read: a delay of D returns the input of D samples ago.
void ModulatedDelayLine::processSamples (const float* input, float* out, int32_t run) noexcept
{
    int32_t write = writeIndex;
    int32_t near = wrapBelowZero (writeIndex - delayWhole);
    int32_t far = wrapBelowZero (near - 1);

    for (int32_t k = 0; k < run; ++k)
    {
        memory[write] = input[k];
        out[k] = (float) ((double) memory[near] * weightNear + (double) memory[far] * weightFar);
        write = advance (write);
        near = advance (near);
        far = advance (far);
    }
}

void ModulatedDelayLine::moveTo (const Settings& target, int32_t samples) noexcept
{
    if (samples <= 0 && isMoving())
        finishMove();

    const bool wasMoving = isMoving();
    if (move.take (target, { baseDelay, depth }, samples))
    {
        baseDelay = target.baseDelay;
        depth = target.depth;
    }

    if (isMoving() && ! wasMoving)
        moveSine = sineAt (lfoPhase);
}

// The settings arrive, and the tap of the last update follows them, so the
// fast path carries on from here.
void ModulatedDelayLine::finishMove() noexcept
{
    baseDelay = move.to.baseDelay;
    depth = move.to.depth;
    move.length = 0;
    constrainSettings();
    adoptTap (tapAt (moveSine));
}

// The interpolated read of a delay of `position` samples behind the slot
// just written at `index`, as the fast path reads it.
double ModulatedDelayLine::delayedAt (int32_t index, double position) const noexcept
{
    const Tap tap = Schedule::tapFor (position, 1.0, maxDelay);
    const int32_t near = wrapBelowZero (index - tap.offset);
    return (double) memory[near] * tap.weightNear + (double) memory[wrapBelowZero (near - 1)] * tap.weightFar;
}

// Sample by sample while a move lasts, with the modulation updated on the
// same samples as the fast path updates it. Returns the samples rendered, up
// to the end of the move.
int32_t ModulatedDelayLine::processMoving (const float* input, int32_t n) noexcept
{
    const Settings& from = move.from;
    const Settings& to = move.to;
    const auto read = move.delayRead<double>();
    const double inverseLength = 1.0 / (double) move.length;

    for (int32_t k = 0; k < n; ++k)
    {
        if (sampleCounter % modulationInterval == 0)
        {
            advancePhase();
            moveSine = sineAt (lfoPhase);
        }

        const double m = move.advance (inverseLength);
        const double swing = (from.depth + (to.depth - from.depth) * m) * moveSine;

        memory[writeIndex] = input[k];
        const auto readAt = [this, index = writeIndex] (double position) { return delayedAt (index, position); };
        const double delayed = read.delayed (readAt, swing, m);
        output[k] = (float) delayed;
        writeIndex = advance (writeIndex);
        ++sampleCounter;

        if (move.isOver())
        {
            finishMove();
            return k + 1;
        }
    }
    return n;
}

void ModulatedDelayLine::clear() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0f);
    std::fill (std::begin (output), std::end (output), 0.0f);
}

void ModulatedDelayLine::clearRecent (int32_t samples) noexcept
{
    zeroRingUpTo (memory, memoryLength, writeIndex, samples);
}

void ModulatedDelayLine::updateModulation() noexcept
{
    advancePhase();
    constrainSettings();
    adoptTap (tapAt (sineAt (lfoPhase)));
}

void ModulatedDelayLine::advancePhase() noexcept
{
    lfoPhase = lfoPhase + (double) modulationInterval * rate;

    if (lfoPhase > 1.0)
        lfoPhase = lfoPhase - 1.0;

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0;
}

// count calls of advancePhase, with the sine of each phase in sines. With a
// moderate step the phase can never leave the finite range, so the phases are
// a plain chain of additions and the sines are worked out apart from it.
void ModulatedDelayLine::advancePhases (double* sines, int32_t count) noexcept
{
    const double step = (double) modulationInterval * rate;

    if (! (std::abs (step) <= maxPlainStep) || ! std::isfinite (lfoPhase))
    {
        for (int32_t u = 0; u < count; ++u)
        {
            advancePhase();
            sines[u] = sineAt (lfoPhase);
        }
        return;
    }

    double phase = lfoPhase;
    float arguments[Schedule::capacity] {};   // all set below; the compiler cannot tell

    for (int32_t u = 0; u < count; ++u)
    {
        phase = phase + step;
        if (phase > 1.0)
            phase = phase - 1.0;
        arguments[u] = sineArgument (phase);
    }

    float sinesOfArguments[Schedule::capacity];
    sinesOf (arguments, sinesOfArguments, count);

    for (int32_t u = 0; u < count; ++u)
        sines[u] = (double) sinesOfArguments[u];

    lfoPhase = phase;
}

void ModulatedDelayLine::constrainSettings() noexcept
{
    limits.apply (baseDelay, depth, maxDelay);
}

// The delay for a sine of the modulation: depth * s + baseDelay, kept inside
// the memory, split into whole samples and the weights of the two taps.
ModulatedDelayLine::Tap ModulatedDelayLine::tapAt (double s) const noexcept
{
    // The fallback is the last line of defence against a NaN depth; never
    // needed for sane settings.
    return Schedule::tapFor (depth * s + (double) baseDelay, (double) baseDelay, maxDelay);
}

// tapAt for many sines.
void ModulatedDelayLine::plan (const double* sines, int32_t count, Schedule& schedule, int32_t first) const noexcept
{
    schedule.plan (sines, count, first, depth, baseDelay, maxDelay);
}

ModulatedDelayLine::Tap ModulatedDelayLine::currentTap() const noexcept
{
    return { delayWhole, weightNear, weightFar };
}

void ModulatedDelayLine::adoptTap (const Tap& tap) noexcept
{
    delayWhole = tap.offset;
    weightNear = tap.weightNear;
    weightFar = tap.weightFar;
}

} // namespace corvalune
