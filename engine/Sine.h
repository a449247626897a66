#pragma once

#include <cstdint>

namespace corvalune
{
// The engine's single-precision sine, designed here (scripts/fit-numerics).
//
// Renders must be the same to the bit on every platform and processor, and
// the maths libraries' sines differ between systems, so the engine has its
// own: the argument is reduced by the nearest multiple of pi in double, and
// sin r = r (1 + r^2 Q (r^2)) is evaluated in double with plain multiplies and
// adds (the build forbids contraction into fused multiply-adds), then rounded
// once to float. One code path, which the compiler may vectorise.
//
// Accuracy: within 1 ulp of the true sine for |x| <= sineExactLimit (the
// polynomial's relative error is below 2^-33; the engine's arguments lie
// between about -2 pi and 4 pi). Larger arguments, infinities included, are
// taken as +-sineExactLimit: bounded and the same everywhere. NaN gives NaN.
constexpr float sineExactLimit = 65536.0f;

void sinesOf (const float* arguments, float* sines, int32_t count) noexcept;
float sineOf (float argument) noexcept;
} // namespace corvalune
