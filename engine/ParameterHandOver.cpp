#include "ParameterHandOver.h"

namespace corvalune
{
ParameterHandOver::ParameterHandOver() noexcept
{
    for (auto& value : values)
        value.store (0.0, std::memory_order_relaxed);
}

void ParameterHandOver::pushParameter (int32_t index, double normalisedValue) noexcept
{
    if (index < 0 || index >= numSlots)
        return;

    values[index].store (normalisedValue, std::memory_order_relaxed);
    pendingMask.fetch_or (1u << index, std::memory_order_release);
}

void ParameterHandOver::requestReset() noexcept
{
    resets.fetch_or (immediate, std::memory_order_release);
}

void ParameterHandOver::requestFadedReset() noexcept
{
    resets.fetch_or (faded, std::memory_order_release);
}

void ParameterHandOver::beginBlock (ReverbEngine& first, ReverbEngine& second) noexcept
{
    if (isResetPending())
    {
        first.restartGrid();
        second.restartGrid();
    }
    else if (isFadedResetPending())
    {
        first.fadeOutForClear();
        second.fadeOutForClear();
    }
}

void ParameterHandOver::beforePart (ReverbEngine& first, ReverbEngine& second) noexcept
{
    if (! first.isAtGridPoint())
        return;

    const bool waiting = ! isResetPending() && isFadedResetPending() && ! (first.isReadyForClear() && second.isReadyForClear());
    if (! waiting)
        applyPending (first, second);
}

bool ParameterHandOver::applyPending (ReverbEngine& first, ReverbEngine& second) noexcept
{
    // The reset flag is taken first: every value pushed before a reset request
    // is then in the mask and is applied ahead of the reset.
    const uint32_t reset = resets.exchange (0, std::memory_order_acquire);
    const uint32_t mask = pendingMask.exchange (0, std::memory_order_acquire);

    if (mask == 0 && reset == 0)
        return false;

    // Each value is read once, so both engines get the same one even while a
    // writer goes on.
    double pending[numSlots];
    for (int32_t i = 0; i < numSlots; ++i)
        pending[i] = values[i].load (std::memory_order_relaxed);

    first.setParameters (pending, mask);
    second.setParameters (pending, mask);

    // The second engine only renders in stereo mode, and it is cleared
    // whenever it enters that mode.
    if (reset != 0)
    {
        first.clearAfterFade();
        if (second.isStereoMode())
            second.clearAfterFade();
    }

    return true;
}
} // namespace corvalune
