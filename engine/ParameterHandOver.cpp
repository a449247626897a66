#include "ParameterHandOver.h"

#include <initializer_list>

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
    resetPending.store (true, std::memory_order_release);
}

bool ParameterHandOver::applyPending (ReverbEngine& first, ReverbEngine& second) noexcept
{
    // The reset flag is taken first: every value pushed before a reset request
    // is then in the mask and is applied ahead of the reset.
    const bool reset = resetPending.exchange (false, std::memory_order_acquire);
    const uint32_t mask = pendingMask.exchange (0, std::memory_order_acquire);

    if (mask == 0 && ! reset)
        return false;

    for (auto* engine : { &first, &second })
        for (int32_t i = 0; i < numSlots; ++i)
            if ((mask & (1u << i)) != 0)
                engine->setParameter (i, values[i].load (std::memory_order_relaxed));

    if (reset)
    {
        first.reset();
        second.reset();
    }

    return true;
}
} // namespace corvalune
