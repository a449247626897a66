#pragma once

#include "Glide.h"

#include <cstdint>

namespace corvalune
{
// How a move reads its element's delay, worked out once per call: one tap
// gliding from the old delay by `step` samples, or the old and the new tap
// crossfaded.
template <typename Real>
struct DelayMoveRead
{
    Real oldDelay;
    Real step;
    bool glide;

    // The delayed signal `share` of the way through the move, the
    // modulation's `swing` added; delayedAt reads a delay in samples.
    template <typename Read>
    [[nodiscard]] Real delayed (Read delayedAt, Real swing, Real share) const noexcept
    {
        if (glide)
            return delayedAt (swing + (oldDelay + step * share));

        return ((Real) 1 - share) * delayedAt (swing + oldDelay) + share * delayedAt (swing + (oldDelay + step));
    }
};

// The bookkeeping of a delay element's move from one set of settings to
// another over a number of samples, on the S-curve of Glide.h. Settings is
// a plain struct with operator== and an int32_t baseDelay.
template <typename Settings>
struct SettingsMove
{
    Settings from {};
    Settings to {};
    Settings last {};             // the latest target taken, moved to or not
    int32_t position = 0;         // samples of the move rendered
    int32_t length = 0;           // 0: not moving

    [[nodiscard]] bool isMoving() const noexcept { return length > 0; }

    // A target from the engine, with `current` the settings in force. With
    // samples > 0 a move starts, unless one is under way (the target waits
    // for the next call) or the target is not new. With 0 samples, returns
    // whether the element must take the target at once.
    bool take (const Settings& target, const Settings& current, int32_t samples) noexcept
    {
        const bool isNew = ! (target == last);
        if (samples <= 0)
        {
            last = target;
            return isNew;
        }

        if (! isMoving() && isNew)
        {
            from = current;
            to = target;
            last = target;
            position = 0;
            length = samples;
        }
        return false;
    }

    // The next sample's share of the new settings, 0 to 1.
    template <typename Real>
    [[nodiscard]] Real advance (Real inverseLength) noexcept
    {
        ++position;
        const Real u = (Real) (length - position) * inverseLength;   // of the move still to come
        return (Real) 1 - sCurve (u);
    }

    [[nodiscard]] bool isOver() const noexcept { return position == length; }

    // Whether a delay changing by `step` samples glides to the new length
    // rather than crossfading between two taps. A glide bends the pitch by up
    // to 1.5 * step / length (the S-curve's steepest slope): under a semitone
    // for steps up to a thirtieth of the move. A hand turning a size knob
    // makes such steps; gliding them keeps the level that a crossfade of two
    // close taps loses to their phase difference, element after element.
    [[nodiscard]] bool glides (int32_t step) const noexcept
    {
        return (step < 0 ? -step : step) * glideDivisor <= length;
    }

    static constexpr int32_t glideDivisor = 30;

    // How this move reads the delay, in the element's precision.
    template <typename Real>
    [[nodiscard]] DelayMoveRead<Real> delayRead() const noexcept
    {
        const int32_t step = to.baseDelay - from.baseDelay;
        return { (Real) from.baseDelay, (Real) step, glides (step) };
    }
};
} // namespace corvalune
