#pragma once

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

// A value that moves to a new target over a fixed number of samples on the
// S-curve, and then holds it exactly. A new target taken during a move starts a fresh
// move from wherever the value stands, so the value never jumps.
struct Glide
{
    float from = 0.0f;
    float to = 0.0f;
    int32_t position = 0;   // samples of the move rendered
    int32_t length = 0;     // samples the move takes; position == length: steady

    [[nodiscard]] bool isSteady() const noexcept { return position >= length; }

    [[nodiscard]] float current() const noexcept
    {
        if (isSteady())
            return to;

        const float u = (float) (length - position) / (float) length;   // of the move still to come
        return to - (to - from) * sCurve (u);
    }

    void jumpTo (float value) noexcept
    {
        from = to = value;
        position = length = 0;
    }

    void moveTo (float target, int32_t samples) noexcept
    {
        if (target == to)
            return;

        from = current();
        to = target;
        position = 0;
        length = samples;
    }

    // The next n values, reaching `to` exactly at the move's last sample.
    void render (float* values, int32_t n) noexcept
    {
        const float span = to - from;
        const float inverseLength = 1.0f / (float) (length > 0 ? length : 1);
        for (int32_t k = 0; k < n; ++k)
        {
            if (position >= length)
            {
                values[k] = to;
                continue;
            }

            ++position;
            const float u = (float) (length - position) * inverseLength;   // of the move still to come
            values[k] = to - span * sCurve (u);
        }
    }
};
} // namespace corvalune
