#pragma once

#include "EngineConstants.h"
#include "Lanes.h"

#include <algorithm>
#include <cstdint>

namespace corvalune
{
// The delays of a chunk's runs between modulation updates: whole samples back
// and the weights of the two taps, in the precision of the element. One array
// per field, so that they can be worked out several at a time.
template <typename Weight>
struct TapSchedule
{
    struct Tap
    {
        int32_t offset;
        Weight weightNear;
        Weight weightFar;
    };

    static constexpr int32_t capacity = chunkLength / modulationInterval + 1;

    // The taps of delays of `position` samples, in lanes, kept inside
    // 1 .. maxDelay (`fallback` for a NaN one): whole samples back, and the
    // weights of the near and the far sample.
    template <typename L>
    struct Taps
    {
        typename L::Int offset;
        L weightNear, weightFar;
    };

    template <typename L>
    [[nodiscard]] static Taps<L> tapsFor (L position, L fallback, int32_t maxDelay) noexcept
    {
        position = ifNaN (position, fallback);
        position = min (max (position, L::broadcast ((Weight) 1)), L::broadcast ((Weight) maxDelay));

        const auto whole = truncate (position);
        const L fraction = position - L::fromInt (whole);
        return { whole, L::broadcast ((Weight) 1) - fraction, fraction };
    }

    [[nodiscard]] static Tap tapFor (Weight position, Weight fallback, int32_t maxDelay) noexcept
    {
        using One = typename LanesOf<Weight>::One;
        const auto taps = tapsFor<One> ({ position }, { fallback }, maxDelay);
        return { taps.offset, taps.weightNear.v, taps.weightFar.v };
    }

    // The taps of `count` delays (inside 1 .. maxDelay), from run `first` on.
    void tapsAt (const Weight* positions, int32_t count, int32_t first, int32_t maxDelay) noexcept
    {
        forEachLaneGroup<Weight> (count, [&] (auto lanes, int32_t u) {
            using L = decltype (lanes);
            const L position = L::load (positions + u);
            const auto taps = tapsFor (position, position, maxDelay);
            L::storeInt (offset + first + u, taps.offset);
            taps.weightNear.store (weightNear + first + u);
            taps.weightFar.store (weightFar + first + u);
        });
    }

    // The delays depth * s + base for `count` sines, each with its own depth
    // and base, kept inside 1 .. maxDelay (the base for a NaN one).
    static void positionsFor (const Weight* sines, const Weight* depths, const Weight* bases, Weight* positions, int32_t count,
                              int32_t maxDelay) noexcept
    {
        forEachLaneGroup<Weight> (count, [&] (auto lanes, int32_t u) {
            using L = decltype (lanes);
            const L base = L::load (bases + u);
            const L position = ifNaN (L::load (depths + u) * L::load (sines + u) + base, base);
            min (max (position, L::broadcast ((Weight) 1)), L::broadcast ((Weight) maxDelay)).store (positions + u);
        });
    }

    // The taps of the delays depth * s + baseDelay for `count` sines, from
    // run `first` on.
    void plan (const Weight* sines, int32_t count, int32_t first, Weight depth, int32_t baseDelay, int32_t maxDelay) noexcept
    {
        forEachLaneGroup<Weight> (count, [&] (auto lanes, int32_t u) {
            using L = decltype (lanes);
            const L base = L::broadcast ((Weight) baseDelay);
            const auto taps = tapsFor (L::broadcast (depth) * L::load (sines + u) + base, base, maxDelay);
            L::storeInt (offset + first + u, taps.offset);
            taps.weightNear.store (weightNear + first + u);
            taps.weightFar.store (weightFar + first + u);
        });
    }

    void set (int32_t index, const Tap& tap) noexcept
    {
        offset[index] = tap.offset;
        weightNear[index] = tap.weightNear;
        weightFar[index] = tap.weightFar;
    }

    [[nodiscard]] Tap get (int32_t index) const noexcept
    {
        return { offset[index], weightNear[index], weightFar[index] };
    }

    // Shortest and longest offset of the first count runs, without branches.
    void bounds (int32_t count, int32_t& shortest, int32_t& longest) const noexcept
    {
        shortest = INT32_MAX;
        longest = 0;
        for (int32_t j = 0; j < count; ++j)
        {
            shortest = std::min (shortest, offset[j]);
            longest = std::max (longest, offset[j]);
        }
    }

    int32_t offset[capacity];
    Weight weightNear[capacity];
    Weight weightFar[capacity];
};

// Walks a chunk of n samples run by run: the partial run up to the first
// update (firstRun samples, may be 0), whole runs between updates, and what is
// left after the last update. render (index, start, length) is called for
// each, index counting the runs; whole runs pass a constant length.
template <typename Render>
[[gnu::always_inline]] inline void forEachRun (int32_t firstRun, int32_t n, Render&& render) noexcept
{
    int32_t index = 0, start = 0;

    if (firstRun > 0)
    {
        render (index++, start, firstRun);
        start = firstRun;
    }

    for (; start + modulationInterval <= n; start += modulationInterval)
        render (index++, start, modulationInterval);

    if (start < n)
        render (index, start, n - start);
}
} // namespace corvalune
