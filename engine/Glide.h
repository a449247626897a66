#pragma once

#include "Lanes.h"

#include <algorithm>
#include <cstdint>

namespace corvalune
{
// The S-curve 3u^2 - 2u^3 of every move: the share of the move's way still to
// go when u of its time is still to come. Its flat ends keep a move out of the
// top octave.
template <typename Real>
[[nodiscard]] constexpr Real sCurve (Real u) noexcept
{
    return u * u * ((Real) 3 - (Real) 2 * u);
}

// A value that moves to a new target over a number of samples, and then holds
// it exactly. The one rule for every move in the engine: a new target starts
// a fresh move from where the value stands, at the speed it is moving, so
// that neither the value nor its slope jumps (a delay's slope is its pitch).
// From rest the move follows the S-curve; with a speed carried over, the
// cubic that starts with that slope and ends at rest on the target.
template <typename Real>
struct Glide
{
    Real from = 0;
    Real to = 0;
    Real speed = 0;       // per sample at the move's start, carried over from the move it replaced
    int32_t position = 0; // samples of the move rendered
    int32_t length = 0;   // samples the move takes; position >= length: steady

    [[nodiscard]] bool isSteady() const noexcept { return position >= length; }

    // The value after `at` samples of the move.
    [[nodiscard]] Real valueAt (int32_t at) const noexcept { return valueAt (at, inverseLength()); }

    [[nodiscard]] Real valueAt (int32_t at, Real inverse) const noexcept
    {
        if (at >= length)
            return to;

        const Real u = (Real) (length - at) * inverse; // of the move still to come
        const Real value = to - (to - from) * sCurve (u);
        if (speed == (Real) 0)
            return value;
        return value + speed * (Real) length * ((Real) 1 - u) * u * u;
    }

    [[nodiscard]] Real inverseLength() const noexcept { return (Real) 1 / (Real) (length > 0 ? length : 1); }
    [[nodiscard]] Real current() const noexcept { return valueAt (position); }

    // Per sample, now.
    [[nodiscard]] Real slope() const noexcept
    {
        if (isSteady())
            return 0;

        const Real u = (Real) (length - position) * inverseLength();
        return (to - from) * (Real) 6 * ((Real) 1 - u) * u / (Real) length + speed * u * ((Real) 3 * u - (Real) 2);
    }

    void jumpTo (Real value) noexcept
    {
        from = to = value;
        speed = 0;
        position = length = 0;
    }

    // A target it already moves to (or holds) changes nothing.
    void moveTo (Real target, int32_t samples) noexcept
    {
        if (target == to)
            return;

        if (samples <= 0)
        {
            jumpTo (target);
            return;
        }

        const Real standing = current();
        speed = slope();
        from = standing;
        to = target;
        position = 0;
        length = samples;
    }

    // Counts on past the move's end (for a while), so that a reader can tell
    // how long ago it ended.
    void advance (int32_t samples) noexcept
    {
        position = position < length + afterEnd ? position + samples : position;
    }

    static constexpr int32_t afterEnd = 1 << 16;

    // The next n values, reaching `to` exactly at the move's last sample:
    // valueAt for each sample, several at a time.
    void render (Real* values, int32_t n) noexcept
    {
        if (isSteady())
        {
            std::fill (values, values + n, to);
            return;
        }

        const Real inverse = inverseLength();
        const Real span = to - from;
        const Real speedSpan = speed * (Real) length;
        const bool carried = speed != (Real) 0;
        const int32_t first = position + 1;

        forEachLaneGroup<Real> (n, [&] (auto lanes, int32_t k) {
            using L = decltype (lanes);
            const L at = L::broadcast ((Real) (first + k)) + L::sequence (0);
            const L left = max (L::broadcast ((Real) length) - at, L::broadcast (0)) * L::broadcast (inverse); // of the move
            L value = L::broadcast (to) - L::broadcast (span) * (left * left * (L::broadcast (3) - L::broadcast (2) * left));
            if (carried)
                value = value + L::broadcast (speedSpan) * (L::broadcast (1) - left) * left * left;
            value.store (values + k);
        });

        position = n < length - position ? position + n : length;
    }
};
} // namespace corvalune
