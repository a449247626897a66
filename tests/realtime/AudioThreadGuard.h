#pragma once

#include <atomic>

// Counts what the audio thread does that it must not: heap allocations and
// frees, and mutex locks, while it is inside processBlock. The counting
// allocator and lock live in AudioThreadGuard.cpp and replace the C library's
// and the C++ runtime's for the whole test program.
namespace audiothread
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

// Marks the calling thread as the audio thread inside processBlock.
class ScopedProcessing
{
public:
    ScopedProcessing() noexcept;
    ~ScopedProcessing();
};

[[nodiscard]] Counts counts() noexcept;
void resetCounts() noexcept;
} // namespace audiothread
