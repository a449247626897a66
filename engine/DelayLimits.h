#pragma once

#include <algorithm>
#include <cstdint>

namespace corvalune
{
// Keeps baseDelay +- depth inside 1 .. maxDelay, in the precision of the
// element's depth. The clamp of a depth that reaches the base delay is part of
// the sound at very low sample rates; the other guards only matter for
// settings outside what the engine produces.
template <typename Depth>
void constrainDelay (int32_t& baseDelay, Depth& depth, int32_t maxDelay) noexcept
{
    baseDelay = std::clamp (baseDelay, 1, maxDelay);

    if (depth >= (Depth) baseDelay)
        depth = (Depth) (baseDelay - 1);

    const auto headroom = (Depth) (maxDelay - baseDelay);

    if (depth > headroom)
        depth = headroom;

    // A negative depth swings the other way round: mirror both limits.
    if (-depth >= (Depth) baseDelay)
        depth = -(Depth) (baseDelay - 1);

    if (-depth > headroom)
        depth = -headroom;
}

// constrainDelay, skipped while the settings are those it last brought inside
// the memory (it would leave them as they are).
template <typename Depth>
class CheckedDelayLimits
{
public:
    void apply (int32_t& baseDelay, Depth& depth, int32_t maxDelay) noexcept
    {
        if (matches (baseDelay, depth))
            return;

        constrainDelay (baseDelay, depth, maxDelay);
        checkedBaseDelay = baseDelay;
        checkedDepth = depth;
    }

    [[nodiscard]] bool matches (int32_t baseDelay, Depth depth) const noexcept
    {
        return baseDelay == checkedBaseDelay && depth == checkedDepth;
    }

private:
    int32_t checkedBaseDelay = -1;
    Depth checkedDepth = -1;
};
} // namespace corvalune
