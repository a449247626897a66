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
      writeIndex (firstWriteIndex)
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

// One update's step of the modulation phase, and its sine.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::advancePhase() noexcept
{
    lfoPhase = lfoPhase + (Real) modulationInterval * rate;

    if (lfoPhase > (Real) 1)
        lfoPhase = (Real) ((double) lfoPhase - 1.0);

    // A non-finite rate would otherwise leave the phase stuck at NaN for good.
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0;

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
    Schedule schedule;
    const int32_t firstRun = std::min (n, modulationInterval - std::min (samplesSinceUpdate, modulationInterval));
    const int32_t first = firstRun > 0 ? 1 : 0;

    if (first == 1)
        schedule.set (0, tap);

    const int32_t updates = (n - firstRun + modulationInterval - 1) / modulationInterval;
    Real sines[Schedule::capacity];
    advancePhases (sines, updates);

    if (isMoving())
    {
        processMoving (input, out, n, firstRun, updates, sines);
        return;
    }

    if (updates > 0)
    {
        constrainSettings();
        schedule.plan (sines, updates, first, depth, baseDelay, maxDelay);
        tap = schedule.get (first + updates - 1);
    }

    samplesSinceUpdate = n > firstRun ? (n - firstRun - 1) % modulationInterval + 1 : samplesSinceUpdate + n;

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
    // A stretch read along a straight line at one whole offset: sample k
    // (counted in its run's interval) reads the delay from + k * step, the
    // fraction past the offset weighting the far tap, with the coefficient
    // gainFrom + k * gainStep.
    template <typename Element, typename Real, bool interpolated>
    [[gnu::always_inline]] inline void renderRampedStretch (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                            const float* __restrict near, const float* __restrict far, Real from,
                                                            Real step, int32_t offset, float gainFrom, float gainStep, int32_t firstSample,
                                                            int32_t count, bool wide) noexcept
    {
        renderStretchOf<Element> (input, out, write, count, wide, [&] (auto lanes, int32_t k) {
            using L = decltype (lanes);
            using W = WeightLanes<Real, L>;
            const float sample = (float) firstSample + (float) k; // each lane's: this one, and one more per lane
            const W fraction = W::broadcast (from) + (W::broadcast ((Real) sample) + W::sequence (0)) * W::broadcast (step)
                               - W::broadcast ((Real) offset);
            return std::pair { readTaps<Real, interpolated, L> (near + k, far + k, W::broadcast ((Real) 1) - fraction, fraction),
                               L::broadcast (gainFrom) + (L::broadcast (sample) + L::sequence (0)) * L::broadcast (gainStep) };
        });
    }

    // A stretch read along a straight line whose whole offset steps once, by
    // `shift` (1 or -1), from `offset`: each lane picks its own taps and
    // fraction, exactly as a stretch at its offset would.
    template <typename Element, typename Real, bool interpolated>
    [[gnu::always_inline]] inline void renderRampedStep (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                         const float* __restrict near, Real from, Real step, int32_t offset, int32_t shift,
                                                         float gainFrom, float gainStep, int32_t firstSample, int32_t count) noexcept
    {
        const float* const nearShifted = near - shift;
        renderStretchOf<Element> (input, out, write, count, true, [&] (auto lanes, int32_t k) {
            using L = decltype (lanes);
            using W = WeightLanes<Real, L>;
            const float sample = (float) firstSample + (float) k;
            const W position = W::broadcast (from) + (W::broadcast ((Real) sample) + W::sequence (0)) * W::broadcast (step);
            const auto shifted = shift > 0 ? position >= W::broadcast ((Real) (offset + 1)) : position < W::broadcast ((Real) offset);
            const L correction = select (shifted, L::broadcast ((float) shift), L::broadcast (0.0f));
            const W fraction = (position - W::broadcast ((Real) offset)) - asWeights<W> (correction);
            const L nearTap = select (shifted, L::load (nearShifted + k), L::load (near + k));
            const L farTap = select (shifted, L::load (nearShifted + k - 1), L::load (near + k - 1));
            return std::pair { readTaps<Real, interpolated, L> (nearTap, farTap, W::broadcast ((Real) 1) - fraction, fraction),
                               L::broadcast (gainFrom) + (L::broadcast (sample) + L::sequence (0)) * L::broadcast (gainStep) };
        });
    }

    // How many of a part's updates (firstRun samples in, then every
    // modulationInterval) come while the glide had moved since the update
    // before: their runs follow the move.
    template <typename Real>
    int32_t updatesFollowing (const Glide<Real>& glide, int32_t firstRun, int32_t updates) noexcept
    {
        if (glide.length <= 0)
            return 0;
        const int32_t reach = glide.length - glide.position - firstRun + modulationInterval; // u * interval must stay below
        return reach <= 0 ? 0 : std::min (updates, (reach + modulationInterval - 1) / modulationInterval);
    }

    // A glide's value at each of a part's updates (firstRun samples in, then
    // every modulationInterval), as Glide::valueAt gives it, in lanes.
    template <typename Real>
    void valuesAtUpdates (const Glide<Real>& glide, int32_t firstRun, int32_t updates, Real* values) noexcept
    {
        const int32_t start = glide.position + firstRun;
        if (start >= glide.length)
        {
            std::fill (values, values + updates, glide.to);
            return;
        }

        const Real inverse = glide.inverseLength();
        const Real span = glide.to - glide.from;
        const Real speedSpan = glide.speed * (Real) glide.length;
        const bool carried = glide.speed != (Real) 0;

        forEachLaneGroup<Real> (updates, [&] (auto lanes, int32_t u) {
            using L = decltype (lanes);
            const L at = L::broadcast ((Real) (start + u * modulationInterval)) + L::sequence (0) * L::broadcast ((Real) modulationInterval);
            const L left = max (L::broadcast ((Real) glide.length) - at, L::broadcast (0)) * L::broadcast (inverse); // of the move
            L value = L::broadcast (glide.to) - L::broadcast (span) * (left * left * (L::broadcast (3) - L::broadcast (2) * left));
            if (carried)
                value = value + L::broadcast (speedSpan) * (L::broadcast (1) - left) * left * left;
            value.store (values + u);
        });
    }
} // namespace

// A part's runs while settings move, each at its line: read along it where
// the delay moves, held where it does not. Runs clear of the memory's end, at
// delays of at least a lane group, go in one plain loop each, where the
// offset holds through the run or steps once (sample by sample only where a
// fast move steps it further); the rest cut their stretches at the end.
template <typename Element, typename Real, int32_t length>
template <bool interpolated>
void ModulatedDelay<Element, Real, length>::renderLines (const float* input, float* out, int32_t n, int32_t firstRun,
                                                         int32_t firstSample, const Ramp* lines) noexcept
{
    forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run) {
        const Ramp& line = lines[j];
        float* const write = memory + writeIndex;
        const bool fits = writeIndex + run <= length;

        // The near tap of the run's first sample at `offset`, and whether the
        // taps up to `below` samples further back, and `above` samples past
        // the run's end, lie clear of the memory's end.
        const auto nearAt = [this] (int32_t offset) { return writeIndex - offset < 0 ? writeIndex - offset + length : writeIndex - offset; };
        const auto clearOf = [&] (int32_t near, int32_t below, int32_t above) { return fits && near - below >= 0 && near + run + above <= length; };

        if (! line.active)
        {
            const Tap at = Schedule::tapFor (line.from, line.from, maxDelay);
            const int32_t near = nearAt (at.offset);
            if (! (clearOf (near, 1, 0) && at.offset >= Float4::width))
            {
                renderRun (input + i, out + i, at, run, line.gainFrom);
                return;
            }

            renderStretch<Element, Real, interpolated> (input + i, out + i, write, memory + near, memory + near - 1, at.weightNear,
                                                        at.weightFar, line.gainFrom, run, true);
        }
        else
        {
            const int32_t k0 = (j == 0 && firstRun > 0) ? firstSample : 1;
            const auto offsetAt = [&line] (int32_t k) { return (int32_t) (line.from + (Real) k * line.step); };
            const int32_t offset = offsetAt (k0);
            const int32_t shift = offsetAt (k0 + run - 1) - offset;
            const int32_t near = nearAt (offset);

            if (! (shift >= -1 && shift <= 1 && clearOf (near, 2, 1) && std::min (offset, offset + shift) >= Float4::width))
            {
                renderRampedRun (input + i, out + i, line, k0, run);
                return;
            }

            if (shift == 0)
                renderRampedStretch<Element, Real, interpolated> (input + i, out + i, write, memory + near, memory + near - 1, line.from,
                                                                  line.step, offset, line.gainFrom, line.gainStep, k0, run, true);
            else
                renderRampedStep<Element, Real, interpolated> (input + i, out + i, write, memory + near, line.from, line.step, offset,
                                                               shift, line.gainFrom, line.gainStep, k0, run);
        }

        writeIndex = writeIndex + run == length ? 0 : writeIndex + run;
    });
}

// The samples of a run read along a line, in stretches cut where the whole
// offset changes or the write position or a tap passes the memory's end.
// firstSample counts the run's first sample in its interval.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::renderRampedRun (const float* input, float* out, const Ramp& line, int32_t firstSample,
                                                             int32_t run) noexcept
{
    const auto wrapped = [] (int32_t index) { return index < 0 ? index + length : index; };
    const auto offsetAt = [&line] (int32_t k) { return (int32_t) (line.from + (Real) k * line.step); };

    for (int32_t done = 0; done < run;)
    {
        const int32_t first = firstSample + done;
        const int32_t offset = offsetAt (first);

        // The line is straight: the offset holds through the run, or changes
        // once or a few times; find where.
        int32_t count = run - done;
        if (offsetAt (first + count - 1) != offset)
            for (count = 1; offsetAt (first + count) == offset; ++count)
            {
            }

        const int32_t near = wrapped (writeIndex - offset);
        const int32_t far = wrapped (near - 1);
        count = std::min ({ count, length - writeIndex, length - near, length - far });

        withReadPolicy ([&] (auto interpolated) {
            renderRampedStretch<Element, Real, decltype (interpolated)::value> (
                input + done, out + done, memory + writeIndex, memory + near, memory + far, line.from, line.step, offset,
                line.gainFrom, line.gainStep, first, count, offset >= Float4::width);
        });

        done += count;
        writeIndex = writeIndex + count == length ? 0 : writeIndex + count;
    }
}

// While settings move, each update's delay comes from the moves' values at
// that update. A run that follows the move (it moved since the update before)
// and whose delay moves by more than the modulation steps it (largestHeldStep)
// or whose coefficient moves, is read along the line from the delay before to
// its own; the others are held, as the still paths hold them, and a part with
// no such run takes the still path.
// When the moves had ended by the last update, the settings take their
// targets.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::processMoving (const float* input, float* out, int32_t n, int32_t firstRun,
                                                           int32_t updates, const Real* sines) noexcept
{
    constexpr Real perSample = (Real) 1 / (Real) modulationInterval; // exact: a power of two
    const int32_t before = samplesSinceUpdate;
    Real bases[Schedule::capacity], depths[Schedule::capacity], positions[Schedule::capacity], gains[Schedule::capacity];

    valuesAtUpdates (baseMove, firstRun, updates, bases);
    valuesAtUpdates (depthMove, firstRun, updates, depths);
    valuesAtUpdates (gainMove, firstRun, updates, gains);
    Schedule::positionsFor (sines, depths, bases, positions, updates, maxDelay);
    const int32_t following = std::max ({ updatesFollowing (baseMove, firstRun, updates), updatesFollowing (depthMove, firstRun, updates),
                                          updatesFollowing (gainMove, firstRun, updates) });

    // Every run's line: the one under way, then one per update.
    Ramp lines[Schedule::capacity];
    int32_t count = 0;
    bool ramped = false;
    Real from = (Real) tap.offset + tap.weightFar;
    float gainFrom = updateGain;
    if (firstRun > 0)
    {
        lines[count++] = ramp.active ? ramp : Ramp { from, 0, gainFrom, 0.0f, false };
        ramped = ramp.active;
    }

    for (int32_t u = 0; u < updates; ++u)
    {
        const auto gain = (float) gains[u];
        const bool moves = u < following && (std::abs (positions[u] - from) > largestHeldStep || gain != gainFrom);
        lines[count++] = moves ? Ramp { from, (positions[u] - from) * perSample, gainFrom, (gain - gainFrom) * (float) perSample, true }
                               : Ramp { positions[u], 0, gain, 0.0f, false };
        ramped = ramped || moves;
        from = positions[u];
        gainFrom = gain;
    }

    if (ramped)
    {
        withReadPolicy ([&] (auto interpolated) { renderLines<decltype (interpolated)::value> (input, out, n, firstRun, before + 1, lines); });
    }
    else
    {
        Schedule schedule;
        const int32_t first = firstRun > 0 ? 1 : 0;
        if (first == 1)
            schedule.set (0, tap);
        schedule.tapsAt (positions, updates, first, maxDelay);
        renderSteady (input, out, schedule, firstRun, n, gainFrom);
    }

    ramp = lines[count - 1];
    if (updates > 0)
    {
        tap = Schedule::tapFor (positions[updates - 1], positions[updates - 1], maxDelay);
        updateGain = (float) gains[updates - 1];
    }

    samplesSinceUpdate = n > firstRun ? (n - firstRun - 1) % modulationInterval + 1 : samplesSinceUpdate + n;
    baseMove.advance (n);
    depthMove.advance (n);
    gainMove.advance (n);

    // A ramp under way ends with its interval. The move is over once the
    // moves had ended by the last update: the next update's run then follows
    // no move.
    if (samplesSinceUpdate == modulationInterval)
        ramp.active = false;

    const auto settled = [this] (const Glide<Real>& g) { return g.position - samplesSinceUpdate >= g.length; };
    if (settled (baseMove) && settled (depthMove) && settled (gainMove) && ! ramp.active)
        finishMove();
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
        ramp.active = false;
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
    moving = false;
}

template class ModulatedDelay<ModulatedAllpass, float, ModulatedAllpass::memoryLength>;
template class ModulatedDelay<ModulatedDelayLine, double, ModulatedDelayLine::memoryLength>;
} // namespace corvalune
