#include "ModulatedDelay.h"

#include "BlockOperations.h"
#include "Lanes.h"
#include "ModulatedAllpass.h"
#include "ModulatedDelayLine.h"
#include "Sine.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <utility>

namespace corvalune
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Largest phase step per update for which the phase provably stays finite.
    constexpr double maxPlainStep = 1.0e6;

    float sineArgument (double phase) noexcept
    {
        return (float) (2.0 * phase * pi);
    }

    template <typename Real>
    Real sineAt (Real phase) noexcept
    {
        return (Real) sineOf (sineArgument ((double) phase));
    }

    // The lanes the weights of samples in lanes L take in precision Real.
    template <typename Real, typename L>
    using WeightLanes = std::conditional_t<std::is_same_v<Real, float>, L, decltype (widen (L {}))>;

    template <typename W, typename L>
    [[gnu::always_inline]] inline W asWeights (L x) noexcept
    {
        if constexpr (std::is_same_v<W, L>)
            return x;
        else
            return widen (x);
    }

    // The one read of a delay: the two taps weighted in precision Real, or
    // the near one alone without interpolation.
    template <typename Real, bool interpolated, typename L, typename W = WeightLanes<Real, L>>
    [[gnu::always_inline]] inline L readTaps (L near, L far, W weightNear, W weightFar) noexcept
    {
        if constexpr (! interpolated)
            return near;
        else if constexpr (std::is_same_v<Real, float>)
            return near * weightNear + far * weightFar;
        else
            return narrow (widen (near) * weightNear + widen (far) * weightFar);
    }

    template <typename Real, bool interpolated, typename L, typename W = WeightLanes<Real, L>>
    [[gnu::always_inline]] inline L readTaps (const float* near, const float* far, W weightNear, W weightFar) noexcept
    {
        return readTaps<Real, interpolated, L> (L::load (near), interpolated ? L::load (far) : L {}, weightNear, weightFar);
    }
} // namespace

template <typename Element, typename Real, int32_t length>
ModulatedDelay<Element, Real, length>::ModulatedDelay (int32_t constructionDelay, int32_t firstWriteIndex,
                                                       bool updatesBeforeFirstSample) noexcept
    : baseDelay (constructionDelay),
      writeIndex (firstWriteIndex),
      firstWrite (firstWriteIndex)
{
    updateModulation();
    if (updatesBeforeFirstSample)
        samplesSinceUpdate = modulationInterval;
}

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::clear() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0f);
    std::fill (std::begin (output), std::end (output), 0.0f);
}

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::clearRecent (int32_t samples) noexcept
{
    zeroRingUpTo (memory, length, writeIndex, samples);
}

template <typename Element, typename Real, int32_t length>
Real ModulatedDelay<Element, Real, length>::coefficientNow() const noexcept
{
    return (Real) element().gain();
}

// Calls render (std::bool_constant<interpolated>) for the element's read.
template <typename Element, typename Real, int32_t length>
template <typename Render>
void ModulatedDelay<Element, Real, length>::withReadPolicy (Render&& render) const noexcept
{
    if (element().interpolates())
        render (std::true_type {});
    else
        render (std::false_type {});
}

//==============================================================================
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::updateModulation() noexcept
{
    advancePhase();
    constrainSettings();
    tap = tapAt (sine);
    samplesSinceUpdate = 0;
}

// The modulation phase one update after `phase`.
template <typename Element, typename Real, int32_t length>
Real ModulatedDelay<Element, Real, length>::nextPhase (Real phase) const noexcept
{
    phase = phase + (Real) modulationInterval * rate;

    if (phase > (Real) 1)
        phase = (Real) ((double) phase - 1.0);

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (phase))
        phase = 0;

    return phase;
}

// One update's step of the modulation phase, and its sine.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::advancePhase() noexcept
{
    lfoPhase = nextPhase (lfoPhase);

    // Unmodulated elements keep their phase, so their sine is reused.
    if (lfoPhase != sinePhase)
    {
        sinePhase = lfoPhase;
        sine = sineAt (lfoPhase);
    }
}

// The sine `count` updates after the last, as advancePhase will find it.
template <typename Element, typename Real, int32_t length>
Real ModulatedDelay<Element, Real, length>::sineAfter (int32_t count) const noexcept
{
    Real phase = lfoPhase;
    for (int32_t u = 0; u < count; ++u)
        phase = nextPhase (phase);
    return phase == sinePhase ? sine : sineAt (phase);
}

// count calls of advancePhase, leaving each sine in sines. With a moderate
// step the phase can never leave the finite range (once it is large, the step
// no longer moves it), so the phases are a plain chain of additions and the
// sines, which take far longer, are worked out apart from that chain.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::advancePhases (Real* sines, int32_t count) noexcept
{
    const Real step = (Real) modulationInterval * rate;

    if (count == 0 || ! (std::abs (step) <= (Real) maxPlainStep) || ! std::isfinite (lfoPhase))
    {
        for (int32_t u = 0; u < count; ++u)
        {
            advancePhase();
            sines[u] = sine;
        }
        return;
    }

    // A phase that stands still keeps its sine: no need to work it out again.
    if (step == (Real) 0 && lfoPhase <= (Real) 1 && lfoPhase == sinePhase)
    {
        std::fill (sines, sines + count, sine);
        return;
    }

    Real phase = lfoPhase;
    float arguments[Schedule::capacity] {}; // all set below; the compiler cannot tell

    for (int32_t u = 0; u < count; ++u)
    {
        phase = phase + step;
        if (phase > (Real) 1)
            phase = (Real) ((double) phase - 1.0);
        arguments[u] = sineArgument ((double) phase);
    }

    if constexpr (std::is_same_v<Real, float>)
    {
        sinesOf (arguments, sines, count);
    }
    else
    {
        float computed[Schedule::capacity];
        sinesOf (arguments, computed, count);
        for (int32_t u = 0; u < count; ++u)
            sines[u] = (Real) computed[u];
    }

    lfoPhase = phase;
    sinePhase = phase;
    sine = sines[count - 1];
}

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::constrainSettings() noexcept
{
    limits.apply (baseDelay, depth, maxDelay);
}

// The delay for a sine of the modulation: depth * s + baseDelay, kept inside
// the memory, split into whole samples and the weights of the two taps.
template <typename Element, typename Real, int32_t length>
typename ModulatedDelay<Element, Real, length>::Tap ModulatedDelay<Element, Real, length>::tapAt (Real s) const noexcept
{
    // The fallback is the last line of defence against a NaN depth; never
    // needed for sane settings.
    return Schedule::tapFor (depth * s + (Real) baseDelay, (Real) baseDelay, maxDelay);
}

// The next update would leave the delay exactly as it is.
template <typename Element, typename Real, int32_t length>
bool ModulatedDelay<Element, Real, length>::isStationary() const noexcept
{
    return rate == (Real) 0 && lfoPhase <= (Real) 1 && lfoPhase == sinePhase && limits.matches (baseDelay, depth);
}

//==============================================================================
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::process (const float* input, int32_t numSamples) noexcept
{
    const int32_t n = std::min (numSamples, chunkLength);
    if (n <= 0)
        return;

    if (! isMoving() && isStationary())
        processHeld (input, output, n);
    else
        processModulated (input, output, n);
}

// An element whose update would change nothing (no modulation, settings as
// last applied) reads at one delay through the whole part; the count of
// samples since the last update point runs on as if every update had run.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::processHeld (const float* input, float* out, int32_t n) noexcept
{
    renderRun (input, out, tap, n, element().gain());
    samplesSinceUpdate = (samplesSinceUpdate + n - 1) % modulationInterval + 1;
}

// The delay is held between modulation updates, so the samples up to the next
// update form a run. All of the part's updates are worked out first: they
// depend only on the modulation, so the sines are computed back to back
// instead of each holding up its run.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::processModulated (const float* input, float* out, int32_t n) noexcept
{
    const int32_t firstRun = std::min (n, modulationInterval - std::min (samplesSinceUpdate, modulationInterval));
    const int32_t updates = (n - firstRun + modulationInterval - 1) / modulationInterval;
    Real sines[Schedule::capacity];
    advancePhases (sines, updates);

    if (isMoving())
        processMoving (input, out, n, firstRun, updates, sines);
    else
        processSteady (input, out, n, firstRun, updates, sines);
}

// After a part of n samples whose first update came firstRun samples in.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::countSamplesSinceUpdate (int32_t n, int32_t firstRun) noexcept
{
    samplesSinceUpdate = n > firstRun ? (n - firstRun - 1) % modulationInterval + 1 : samplesSinceUpdate + n;
}

// The runs of a part, firstRun samples to the first of its updates, each held
// at the delay its update gives.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::processSteady (const float* input, float* out, int32_t n, int32_t firstRun, int32_t updates,
                                                           const Real* sines) noexcept
{
    Schedule schedule;
    const int32_t first = firstRun > 0 ? 1 : 0;

    if (first == 1)
        schedule.set (0, tap);

    if (updates > 0)
    {
        constrainSettings();
        schedule.plan (sines, updates, first, depth, baseDelay, maxDelay);
        tap = schedule.get (first + updates - 1);
    }

    countSamplesSinceUpdate (n, firstRun);

    const float gain = element().gain();
    renderSteady (input, out, schedule, firstRun, n, gain);
}

namespace
{
    // One stretch of samples whose write position and taps all stay clear of
    // the memory's end: every sample read before it is written, in groups of
    // lanes when the taps lie at least a group back, else one at a time.
    //
    // The loop of every stretch: read (lanes, k) gives the delayed samples of
    // the stretch's samples k.. and their coefficient, which the element
    // combines with the input.
    template <typename Element, typename Read>
    [[gnu::always_inline]] inline void renderStretchOf (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                        int32_t count, bool wide, Read read) noexcept
    {
        const auto body = [&] (auto lanes, int32_t k) {
            using L = decltype (lanes);
            const auto [delayed, gain] = read (lanes, k);
            L written;
            const L result = Element::combine (delayed, L::load (input + k), written, gain);
            written.store (write + k);
            result.store (out + k);
        };

        if (wide)
            forEachLaneGroup<float> (count, body);
        else
            for (int32_t k = 0; k < count; ++k)
                body (Float1 {}, k);
    }

    template <typename Element, typename Real, bool interpolated>
    [[gnu::always_inline]] inline void renderStretch (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                      const float* __restrict near, const float* __restrict far, Real weightNear,
                                                      Real weightFar, float gain, int32_t count, bool wide) noexcept
    {
        renderStretchOf<Element> (input, out, write, count, wide, [&] (auto lanes, int32_t k) {
            using L = decltype (lanes);
            using W = WeightLanes<Real, L>;
            return std::pair { readTaps<Real, interpolated, L> (near + k, far + k, W::broadcast (weightNear), W::broadcast (weightFar)),
                               L::broadcast (gain) };
        });
    }
} // namespace

// The runs of a part at the schedule's taps. Usually nothing in the part
// reaches the end of the memory and every tap lies at least a lane group
// back: then each run is one plain loop.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::renderSteady (const float* input, float* out, const Schedule& schedule, int32_t firstRun,
                                                          int32_t n, float gain) noexcept
{
    const int32_t runs = (firstRun > 0 ? 1 : 0) + (n - firstRun + modulationInterval - 1) / modulationInterval;
    int32_t shortest, longest;
    schedule.bounds (runs, shortest, longest);

    if (writeIndex + n <= length && writeIndex - longest - 1 >= 0 && shortest >= Float4::width)
    {
        renderClearRuns (input, out, schedule, firstRun, n, gain);
        return;
    }

    forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run) { renderRun (input + i, out + i, schedule.get (j), run, gain); });
}

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::renderClearRuns (const float* input, float* out, const Schedule& schedule,
                                                             int32_t firstRun, int32_t n, float gain) noexcept
{
    float* const write = memory + writeIndex;

    withReadPolicy ([&] (auto interpolated) {
        forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run) {
            const float* near = write + i - schedule.offset[j];
            renderStretch<Element, Real, decltype (interpolated)::value> (input + i, out + i, write + i, near, near - 1, schedule.weightNear[j],
                                                                          schedule.weightFar[j], gain, run, true);
        });
    });

    writeIndex += n;
    if (writeIndex == length)
        writeIndex = 0;
}

// Renders `run` samples at one tap, in stretches cut where the write position
// or a tap passes the memory's end, and moves the write position on.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::renderRun (const float* input, float* out, const Tap& at, int32_t run, float gain) noexcept
{
    const auto wrapped = [] (int32_t index) { return index < 0 ? index + length : index; };
    const auto advanced = [] (int32_t index, int32_t count) { return index + count == length ? 0 : index + count; };
    const bool wide = at.offset >= Float4::width;
    int32_t near = wrapped (writeIndex - at.offset);
    int32_t far = wrapped (near - 1);

    for (int32_t done = 0; done < run;)
    {
        const int32_t count = std::min ({ run - done, length - writeIndex, length - near, length - far });
        withReadPolicy ([&] (auto interpolated) {
            renderStretch<Element, Real, decltype (interpolated)::value> (input + done, out + done, memory + writeIndex, memory + near, memory + far,
                                                                          at.weightNear, at.weightFar, gain, count, wide);
        });

        done += count;
        writeIndex = advanced (writeIndex, count);
        near = advanced (near, count);
        far = advanced (far, count);
    }
}

//==============================================================================
namespace
{
    // Lanes of a straight line from sample `sample` of it on: the delay
    // from + k * step of its samples k, and their coefficient
    // gainFrom + k * gainStep.
    template <typename Real, typename L, typename W = WeightLanes<Real, L>>
    [[gnu::always_inline]] inline W linePosition (Real from, Real step, float sample) noexcept
    {
        return W::broadcast (from) + (W::broadcast ((Real) sample) + W::sequence (0)) * W::broadcast (step);
    }

    template <typename L>
    [[gnu::always_inline]] inline L lineGain (float gainFrom, float gainStep, float sample) noexcept
    {
        return L::broadcast (gainFrom) + (L::broadcast (sample) + L::sequence (0)) * L::broadcast (gainStep);
    }

    // The delayed samples k.. whose delays lie `past` samples beyond the
    // whole offset `offset` (near and far are the taps of sample 0 there):
    // the fraction past it weights the far tap.
    template <typename Real, bool interpolated, typename L, typename W>
    [[gnu::always_inline]] inline L readAt (const float* near, const float* far, W past, int32_t k) noexcept
    {
        return readTaps<Real, interpolated, L> (near + k, far + k, W::broadcast ((Real) 1) - past, past);
    }

    // The same where the whole offset may step once among the lanes, by
    // `shift` (1 or -1), the lanes `shifted`: each picks its own taps and
    // fraction, exactly as at its own offset.
    template <typename Real, bool interpolated, typename L, typename W, typename M>
    [[gnu::always_inline]] inline L readStepping (const float* near, W past, M shifted, int32_t shift, int32_t k) noexcept
    {
        const L correction = select (shifted, L::broadcast ((float) shift), L::broadcast (0.0f));
        const W fraction = past - asWeights<W> (correction);
        const float* const nearShifted = near - shift;
        const L nearTap = select (shifted, L::load (nearShifted + k), L::load (near + k));
        const L farTap = select (shifted, L::load (nearShifted + k - 1), L::load (near + k - 1));
        return readTaps<Real, interpolated, L> (nearTap, farTap, W::broadcast ((Real) 1) - fraction, fraction);
    }

    // The lanes of `past` (a delay less its whole offset, exact) whose whole
    // offset is one more, or one less, than the offset.
    template <typename Real, typename W>
    [[gnu::always_inline]] inline auto steppedLanes (W past, int32_t shift) noexcept
    {
        return shift > 0 ? past >= W::broadcast ((Real) 1) : past < W::broadcast ((Real) 0);
    }

    // A stretch read along a straight line at one whole offset (sample k
    // counted in its line).
    template <typename Element, typename Real, bool interpolated>
    [[gnu::always_inline]] inline void renderRampedStretch (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                            const float* __restrict near, const float* __restrict far, Real from,
                                                            Real step, int32_t offset, float gainFrom, float gainStep,
                                                            int32_t firstSample, int32_t count, bool wide) noexcept
    {
        renderStretchOf<Element> (input, out, write, count, wide, [&] (auto lanes, int32_t k) {
            using L = decltype (lanes);
            const float sample = (float) firstSample + (float) k; // each lane's: this one, and one more per lane
            using W = WeightLanes<Real, L>;
            const W past = linePosition<Real, L> (from, step, sample) - W::broadcast ((Real) offset);
            return std::pair { readAt<Real, interpolated, L> (near, far, past, k), lineGain<L> (gainFrom, gainStep, sample) };
        });
    }

    // A stretch read along a straight line slow enough that its whole offset
    // steps at most once in a lane group, by `shift` (the line's direction):
    // each group reads from its first sample's offset. readIndex is the write
    // position, or a memory's length on where the taps lie across its end.
    // The groups count their samples on in lanes, exactly; a still
    // coefficient is one number for every lane.
    template <typename Element, typename Real, bool interpolated, int32_t shift, bool gainMoves>
    [[gnu::always_inline]] inline void renderRampedSpan (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                         const float* memory, int32_t readIndex, Real from, Real step, float gainFrom,
                                                         float gainStep, int32_t firstSample, int32_t count) noexcept
    {
        using Wide = WeightLanes<Real, LanesOf<float>::Wide>;
        Wide samples = Wide::broadcast ((Real) firstSample) + Wide::sequence (0);
        const float stillGain = gainFrom + 0.0f; // as gainFrom + k * 0.0f, a -0 included

        renderStretchOf<Element> (input, out, write, count, true, [&] (auto lanes, int32_t k) {
            using L = decltype (lanes);
            using W = WeightLanes<Real, L>;
            const float sample = (float) firstSample + (float) k;
            W position;
            if constexpr (std::is_same_v<W, Wide>)
            {
                position = W::broadcast (from) + samples * W::broadcast (step);
                samples = samples + W::broadcast ((Real) L::width);
            }
            else
            {
                position = linePosition<Real, L> (from, step, sample);
            }

            int32_t offset;
            if constexpr (std::is_same_v<W, L>)
                offset = firstLane (truncate (position));
            else
                offset = (int32_t) (from + (Real) sample * step);

            const W past = position - W::broadcast ((Real) offset);
            const auto shifted = steppedLanes<Real> (past, shift);
            const float* const near = memory + (readIndex - offset);
            const L delayed = anyLane (shifted) ? readStepping<Real, interpolated, L> (near, past, shifted, shift, k)
                                                : readAt<Real, interpolated, L> (near, near - 1, past, k);
            if constexpr (gainMoves)
                return std::pair { delayed, lineGain<L> (gainFrom, gainStep, sample) };
            else
                return std::pair { delayed, L::broadcast (stillGain) };
        });
    }
} // namespace

// `count` samples read along a line from its sample firstSample, in
// stretches cut where the whole offset changes or the write position or a tap
// passes the memory's end.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::renderRampedRun (const float* input, float* out, const Ramp& line, int32_t firstSample,
                                                             int32_t count) noexcept
{
    const auto wrapped = [] (int32_t index) { return index < 0 ? index + length : index; };

    for (int32_t done = 0; done < count;)
    {
        const int32_t first = firstSample + done;
        const int32_t offset = line.offsetAt (first);

        // The line is straight: the offset holds through the rest, or changes
        // once or a few times; find where.
        int32_t stretch = count - done;
        if (line.offsetAt (first + stretch - 1) != offset)
            for (stretch = 1; line.offsetAt (first + stretch) == offset; ++stretch)
            {
            }

        const int32_t near = wrapped (writeIndex - offset);
        const int32_t far = wrapped (near - 1);
        stretch = std::min ({ stretch, length - writeIndex, length - near, length - far });

        withReadPolicy ([&] (auto interpolated) {
            renderRampedStretch<Element, Real, decltype (interpolated)::value> (
                input + done, out + done, memory + writeIndex, memory + near, memory + far, line.from, line.step, offset,
                line.gainFrom, line.gainStep, first, stretch, offset >= Float4::width);
        });

        done += stretch;
        writeIndex = writeIndex + stretch == length ? 0 : writeIndex + stretch;
    }
}

// A line's delay after its run `run` (from 0), as a tap gives it back.
template <typename Element, typename Real, int32_t length>
Real ModulatedDelay<Element, Real, length>::delayAfter (const Ramp& line, int32_t run) noexcept
{
    if (! line.active)
        return line.from;
    const Real position = line.positionAfter (run);
    const Tap at = Schedule::tapFor (position, position, maxDelay);
    return (Real) at.offset + at.weightFar;
}

// While settings move, the delay is read along straight lines from knot to
// knot: each runs from where the last one ended to the delay and coefficient
// of the last update before the next knot, the modulation's sine included,
// and is read in one plain loop. A line whose delay moves by no more than
// largestHeldStep, with its coefficient still, is held at its end instead.
// Once the moves had ended by the update before a line would start, the
// settings take their targets there and the runs are held as still.
// Everything is decided at updates, so no cut of the parts changes a sample.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::processMoving (const float* input, float* out, int32_t n, int32_t firstRun, int32_t updates,
                                                           const Real* sines) noexcept
{
    const auto gainAfterRun = [] (const Ramp& line, int32_t run) {
        return line.active ? line.gainFrom + (float) ((run + 1) * modulationInterval) * line.gainStep : line.gainFrom;
    };
    const auto endedBy = [] (const Glide<Real>& g, int32_t at) { return g.position + at >= g.length; };

    // The line under way goes on to the next update and through the runs it
    // has left; tap and updateGain stand where its current run ends (where a
    // held one stands).
    Ramp line = ramp;
    if (! line.active)
        line = Ramp { (Real) tap.offset + tap.weightFar, 0, updateGain, 0.0f, false, false, line.runsDone, line.runsLeft };
    Real end = delayAfter (line, line.runsDone + line.runsLeft);
    float gainEnd = gainAfterRun (line, line.runsDone + line.runsLeft);
    int32_t done = line.runsDone * modulationInterval + samplesSinceUpdate; // samples of the line rendered
    int32_t left = firstRun + modulationInterval * line.runsLeft;           // and still to come

    for (int32_t cursor = 0;;)
    {
        const int32_t count = std::min (left, n - cursor);
        if (count > 0)
            renderAlong (input + cursor, out + cursor, line, done + 1, count);
        done += count;
        left -= count;
        cursor += count;
        if (cursor == n)
            break;

        // An update with no line under way.
        const int32_t update = (cursor - firstRun) / modulationInterval;
        const int32_t before = cursor - modulationInterval;
        if (endedBy (baseMove, before) && endedBy (depthMove, before) && endedBy (gainMove, before))
        {
            finishMove();
            processSteady (input + cursor, out + cursor, n - cursor, 0, updates - update, sines + update);
            return;
        }

        // The next line runs to the next knot. The write position counts the
        // element's time round a memory of whole lines.
        const int32_t time = writeIndex - firstWrite + length;
        const int32_t runs = (lineLength - time % lineLength + modulationInterval - 1) / modulationInterval;
        const int32_t last = update + runs - 1; // its last update, counted in the part
        const int32_t at = cursor + (runs - 1) * modulationInterval;
        const Real sineThen = last < updates ? sines[last] : sineAfter (last - (updates - 1));
        const Real baseThen = baseMove.valueAt (baseMove.position + at), depthThen = depthMove.valueAt (depthMove.position + at);
        Real target;
        Schedule::positionsFor (&sineThen, &depthThen, &baseThen, &target, 1, maxDelay);
        const auto gain = (float) gainMove.valueAt (gainMove.position + at);
        const int32_t samples = runs * modulationInterval;

        if (std::abs (target - end) > largestHeldStep || gain != gainEnd)
        {
            line = Ramp { end, (target - end) / (Real) samples, gainEnd, (gain - gainEnd) / (float) samples, true, false, 0, runs - 1 };
            line.stepped = gain == gainEnd && std::abs (line.step) * (Real) modulationInterval <= largestHeldStep;
            end = delayAfter (line, runs - 1);
            gainEnd = gainAfterRun (line, runs - 1);
        }
        else
        {
            line = Ramp { target, 0, gain, 0.0f, false, false, 0, runs - 1 };
            end = target;
            gainEnd = gain;
        }
        done = 0;
        left = samples;
    }

    const int32_t run = (done - 1) / modulationInterval; // the current run, in its line
    const Real now = delayAfter (line, run);
    tap = Schedule::tapFor (now, now, maxDelay);
    updateGain = gainAfterRun (line, run);
    line.runsDone = run;
    line.runsLeft = left / modulationInterval;
    ramp = line;

    countSamplesSinceUpdate (n, firstRun);
    baseMove.advance (n);
    depthMove.advance (n);
    gainMove.advance (n);
}

// `count` samples of a line from its sample firstSample: held, in one
// plain loop where it is slow and clear of the memory's end, else in
// stretches cut where its whole offset changes.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::renderAlong (const float* input, float* out, const Ramp& line, int32_t firstSample,
                                                         int32_t count) noexcept
{
    if (! line.active)
    {
        renderRun (input, out, Schedule::tapFor (line.from, line.from, maxDelay), count, line.gainFrom);
        return;
    }

    if (line.stepped)
    {
        // Each run held at the line's delay at its end, as the still paths
        // hold the modulation's steps.
        Schedule schedule;
        const int32_t into = (firstSample - 1) % modulationInterval; // samples of its run before the first
        const int32_t firstRun = into > 0 ? std::min (count, modulationInterval - into) : 0;
        const int32_t runs = (firstRun > 0 ? 1 : 0) + (count - firstRun + modulationInterval - 1) / modulationInterval;
        Real positions[Schedule::capacity];
        const int32_t firstIndex = (firstSample - 1) / modulationInterval;
        for (int32_t j = 0; j < runs; ++j)
            positions[j] = line.positionAfter (firstIndex + j);
        schedule.tapsAt (positions, runs, 0, maxDelay);
        renderSteady (input, out, schedule, firstRun, count, line.gainFrom);
        return;
    }

    const int32_t lowest = std::min (line.offsetAt (firstSample), line.offsetAt (firstSample + count - 1));
    const int32_t highest = std::max (line.offsetAt (firstSample), line.offsetAt (firstSample + count - 1));

    // A lane group may read a sample beyond either end of the offsets. The
    // taps lie all behind the write position in memory, or all across its end.
    const bool slow = std::abs (line.step) <= (Real) 0.25 && writeIndex + count <= length && lowest - 1 >= Float4::width;
    const bool behind = writeIndex - highest - 2 >= 0;
    if (! (slow && (behind || writeIndex + count < lowest)))
    {
        renderRampedRun (input, out, line, firstSample, count);
        return;
    }

    const int32_t readIndex = behind ? writeIndex : writeIndex + length;
    withReadPolicy ([&] (auto interpolated) {
        const auto render = [&] (auto shift, auto gainMoves) {
            renderRampedSpan<Element, Real, decltype (interpolated)::value, decltype (shift)::value, decltype (gainMoves)::value> (
                input, out, memory + writeIndex, memory, readIndex, line.from, line.step, line.gainFrom, line.gainStep, firstSample, count);
        };
        using Up = std::integral_constant<int32_t, 1>;
        using Down = std::integral_constant<int32_t, -1>;
        if (line.gainStep == 0.0f)
            line.step < (Real) 0 ? render (Down {}, std::false_type {}) : render (Up {}, std::false_type {});
        else
            line.step < (Real) 0 ? render (Down {}, std::true_type {}) : render (Up {}, std::true_type {});
    });
    writeIndex = writeIndex + count == length ? 0 : writeIndex + count;
}

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::moveTo (const Settings& target, int32_t samples) noexcept
{
    if (samples <= 0)
    {
        // At once, from the next update; the moves end where they are.
        baseMove.jumpTo ((Real) target.baseDelay);
        depthMove.jumpTo (target.depth);
        gainMove.jumpTo (target.coefficient);
        ramp = {};
        moving = false;
        adopt (target);
        return;
    }

    // A move starts from the settings in force when none is under way.
    if (! isMoving())
    {
        baseMove.jumpTo ((Real) baseDelay);
        depthMove.jumpTo (depth);
        gainMove.jumpTo (coefficientNow());
        updateGain = element().gain();
    }

    // An element held at the sine's zero (no modulation yet) hears nothing
    // of its depth: a new one is taken at once.
    if (rate == (Real) 0 && sine == (Real) 0 && lfoPhase == sinePhase)
    {
        depthMove.jumpTo (target.depth);
        if (! moving)
            depth = target.depth;
    }

    const auto distance = (double) std::abs ((Real) target.baseDelay - baseMove.current());
    const auto bounded = (int32_t) std::ceil (1.5 * distance / maxDelaySpeed); // the S-curve's steepest slope is 1.5 x the mean
    baseMove.moveTo ((Real) target.baseDelay, std::max (samples, bounded));
    depthMove.moveTo (target.depth, samples);
    gainMove.moveTo (target.coefficient, samples);
    moving = moving || ! (baseMove.isSteady() && depthMove.isSteady() && gainMove.isSteady());
}

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::adopt (const Settings& settings) noexcept
{
    baseDelay = settings.baseDelay;
    depth = settings.depth;
    static_cast<Element&> (*this).setGain ((float) settings.coefficient);
}

// The settings take the moves' targets; the next update computes the delay
// from them, as the held paths do.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::finishMove() noexcept
{
    adopt ({ (int32_t) baseMove.to, depthMove.to, gainMove.to });
    constrainSettings();
    ramp = {};
    moving = false;
}

template class ModulatedDelay<ModulatedAllpass, float, ModulatedAllpass::memoryLength>;
template class ModulatedDelay<ModulatedDelayLine, double, ModulatedDelayLine::memoryLength>;
} // namespace corvalune
