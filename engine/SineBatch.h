#pragma once

#include <cstdint>

namespace corvalune
{
// sines[i] = std::sin (arguments[i]), to the bit, for a batch of arguments.
//
// The modulation needs one single-precision sine per element and update, and
// the library call is a good part of the engine's time. On processors with
// fused multiply-add, the system maths library computes these sines with a
// short double-precision polynomial; that exact arithmetic is repeated inline
// here. It is only used after checking, when the library is loaded, that it
// gives the library's values; otherwise, and for arguments outside the
// polynomial's range, the library is called.
void sinesOf (const float* arguments, float* sines, int32_t count) noexcept;

// Whether sinesOf computes inline on this machine (for tests and benchmarks).
bool sinesAreInline() noexcept;
} // namespace corvalune
