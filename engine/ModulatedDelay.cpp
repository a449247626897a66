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

    // The read of lanes L in precision Real: the two taps weighted, or the
    // near one alone without interpolation.
    template <typename Real, bool interpolated, typename L>
    [[gnu::always_inline]] inline L readTaps (const float* near, const float* far, Real weightNear, Real weightFar) noexcept
    {
        if constexpr (! interpolated)
            return L::load (near);
        else if constexpr (std::is_same_v<Real, float>)
            return L::load (near) * L::broadcast (weightNear) + L::load (far) * L::broadcast (weightFar);
        else
        {
            using W = decltype (widen (L {}));
            return narrow (widen (L::load (near)) * W::broadcast (weightNear) + widen (L::load (far)) * W::broadcast (weightFar));
        }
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

    Real phase = lfoPhase;
    float arguments[Schedule::capacity] {};   // all set below; the compiler cannot tell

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

    const int32_t moved = isMoving() ? processMoving (input, n) : 0;
    if (moved == n)
        return;

    if (isStationary())
        processHeld (input + moved, output + moved, n - moved);
    else
        processModulated (input + moved, output + moved, n - moved);
}

// An element whose update would change nothing (no modulation, settings as
// last applied) reads at one delay through the whole part; the count of
// samples since the last update point runs on as if every update had run.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::processHeld (const float* input, float* out, int32_t n) noexcept
{
    renderRun (input, out, tap, n);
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

    if (updates > 0)
    {
        constrainSettings();
        schedule.plan (sines, updates, first, depth, baseDelay, maxDelay);
        tap = schedule.get (first + updates - 1);
    }

    samplesSinceUpdate = n > firstRun ? (n - firstRun - 1) % modulationInterval + 1 : samplesSinceUpdate + n;

    int32_t shortest, longest;
    schedule.bounds (first + updates, shortest, longest);

    // Usually nothing in the part reaches the end of the memory and every tap
    // lies at least a lane group back: then each run is one plain loop.
    if (writeIndex + n <= length && writeIndex - longest - 1 >= 0 && shortest >= Float4::width)
    {
        renderClearRuns (input, out, schedule, firstRun, n);
        return;
    }

    forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run) { renderRun (input + i, out + i, schedule.get (j), run); });
}

namespace
{
    // One stretch of samples whose write position and taps all stay clear of
    // the memory's end: every sample read before it is written, in groups of
    // lanes when the taps lie at least a group back, else one at a time.
    template <typename Element, typename Real, bool interpolated>
    [[gnu::always_inline]] inline void renderStretch (const float* __restrict input, float* __restrict out, float* __restrict write,
                                                      const float* __restrict near, const float* __restrict far, Real weightNear,
                                                      Real weightFar, float gain, int32_t count, bool wide) noexcept
    {
        const auto body = [&] (auto lanes, int32_t k)
        {
            using L = decltype (lanes);
            const L delayed = readTaps<Real, interpolated, L> (near + k, far + k, weightNear, weightFar);
            L written;
            const L result = Element::combine (delayed, L::load (input + k), written, L::broadcast (gain));
            written.store (write + k);
            result.store (out + k);
        };

        if (wide)
            forEachLaneGroup<float> (count, body);
        else
            for (int32_t k = 0; k < count; ++k)
                body (Float1 {}, k);
    }
} // namespace

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::renderClearRuns (const float* input, float* out, const Schedule& schedule,
                                                             int32_t firstRun, int32_t n) noexcept
{
    float* const write = memory + writeIndex;
    const float gain = element().gain();

    withReadPolicy ([&] (auto interpolated)
    {
        forEachRun (firstRun, n, [&] (int32_t j, int32_t i, int32_t run)
        {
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
void ModulatedDelay<Element, Real, length>::renderRun (const float* input, float* out, const Tap& at, int32_t run) noexcept
{
    const auto wrapped = [] (int32_t index) { return index < 0 ? index + length : index; };
    const auto advanced = [] (int32_t index, int32_t count) { return index + count == length ? 0 : index + count; };
    const bool wide = at.offset >= Float4::width;
    const float gain = element().gain();
    int32_t near = wrapped (writeIndex - at.offset);
    int32_t far = wrapped (near - 1);

    for (int32_t done = 0; done < run;)
    {
        const int32_t count = std::min ({ run - done, length - writeIndex, length - near, length - far });
        withReadPolicy ([&] (auto interpolated)
        {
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
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::moveTo (const Settings& target, int32_t samples) noexcept
{
    if (samples <= 0 && isMoving())
        finishMove();

    if (move.take (target, { baseDelay, depth, coefficientNow() }, samples))
        adopt (target);
}

template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::adopt (const Settings& settings) noexcept
{
    baseDelay = settings.baseDelay;
    depth = settings.depth;
    static_cast<Element&> (*this).setGain ((float) settings.coefficient);
}

// The settings arrive, and the tap of the last update follows them, so the
// steady paths carry on from here.
template <typename Element, typename Real, int32_t length>
void ModulatedDelay<Element, Real, length>::finishMove() noexcept
{
    adopt (move.to);
    move.length = 0;
    constrainSettings();
    tap = tapAt (sine);
}

// The read of a delay of `position` samples behind `index`, as the steady
// paths read it.
template <typename Element, typename Real, int32_t length>
Real ModulatedDelay<Element, Real, length>::delayedAt (int32_t index, Real position) const noexcept
{
    const Tap at = Schedule::tapFor (position, (Real) 1, maxDelay);
    int32_t near = index - at.offset;
    if (near < 0)
        near += length;
    const int32_t far = near == 0 ? length - 1 : near - 1;

    if (! element().interpolates())
        return (Real) memory[near];
    return (Real) memory[near] * at.weightNear + (Real) memory[far] * at.weightFar;
}

// Sample by sample while a move lasts, with the modulation updated on the
// same samples as the steady paths update it. Returns the samples rendered,
// up to the end of the move.
template <typename Element, typename Real, int32_t length>
int32_t ModulatedDelay<Element, Real, length>::processMoving (const float* input, int32_t n) noexcept
{
    const Settings& from = move.from;
    const Settings& to = move.to;
    const auto read = move.template delayRead<Real>();
    const Real inverseLength = (Real) 1 / (Real) move.length;

    for (int32_t k = 0; k < n; ++k)
    {
        if (samplesSinceUpdate >= modulationInterval)
        {
            advancePhase();
            samplesSinceUpdate = 0;
        }

        const Real m = move.advance (inverseLength);
        const Real swing = (from.depth + (to.depth - from.depth) * m) * sine;
        const Real g = from.coefficient + (to.coefficient - from.coefficient) * m;

        const auto readAt = [this, index = writeIndex] (Real position) { return delayedAt (index, position); };
        const Float1 delayed { (float) read.delayed (readAt, swing, m) };
        Float1 written;
        output[k] = Element::combine (delayed, Float1 { input[k] }, written, Float1 { (float) g }).v;
        memory[writeIndex] = written.v;

        if (++writeIndex == length)
            writeIndex = 0;
        ++samplesSinceUpdate;

        if (move.isOver())
        {
            finishMove();
            return k + 1;
        }
    }
    return n;
}

template class ModulatedDelay<ModulatedAllpass, float, ModulatedAllpass::memoryLength>;
template class ModulatedDelay<ModulatedDelayLine, double, ModulatedDelayLine::memoryLength>;
} // namespace corvalune
