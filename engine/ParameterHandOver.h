#pragma once

#include "../plugin/ParameterTable.h"
#include "ReverbEngine.h"

#include <atomic>
#include <cstdint>

namespace corvalune
{
// Lock-free hand-over of parameter values and reset requests from any thread
// to the audio thread. Writers never block; the audio thread applies what is
// pending at a chunk boundary, in index order, to the first engine and then
// to the second, and runs a requested reset after the values. Repeated writes
// of one parameter between two boundaries collapse into the latest value.
class ParameterHandOver
{
public:
    ParameterHandOver() noexcept;

    // Any thread. A reset clears the engines when the values are next
    // applied; a faded reset (a state restore, a preset load) lets the
    // processor fade the engines out first.
    void pushParameter (int32_t index, double normalisedValue) noexcept;
    void requestReset() noexcept;
    void requestFadedReset() noexcept;

    // Audio thread only.
    [[nodiscard]] bool isResetPending() const noexcept { return (resets.load (std::memory_order_relaxed) & immediate) != 0; }
    [[nodiscard]] bool isFadedResetPending() const noexcept { return (resets.load (std::memory_order_relaxed) & faded) != 0; }

    // Audio thread only. Returns true when anything was applied.
    bool applyPending (ReverbEngine& first, ReverbEngine& second) noexcept;

    // Audio thread, at the start of each host block: a host's reset lands
    // here rather than at the next grid point (a bounce after a reset must
    // not begin with the old tail, and the cleared memory makes the grid's
    // old phase inaudible), so the grid starts again; a restore or preset
    // load has the engines fade out from the next grid point.
    void beginBlock (ReverbEngine& first, ReverbEngine& second) noexcept;

    // Audio thread, before each part of a block: on a grid point, what is
    // pending lands, so that it lands on the same samples whatever blocks
    // the host sends; values that come with a restore wait there until the
    // engines have faded out.
    void beforePart (ReverbEngine& first, ReverbEngine& second) noexcept;

private:
    static constexpr int32_t numSlots = 17;
    static_assert (numSlots == numParameters, "one slot per parameter");
    static_assert (numSlots <= 32, "pendingMask has a bit per slot");

    std::atomic<double> values[numSlots];
    std::atomic<uint32_t> pendingMask { 0 }; // bit i: values[i] not yet applied
    static constexpr uint32_t immediate = 1, faded = 2;
    std::atomic<uint32_t> resets { 0 }; // immediate | faded

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<uint32_t>::is_always_lock_free);
};
} // namespace corvalune
