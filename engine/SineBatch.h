#pragma once

#include <cstdint>

namespace corvalune
{
// The engine's single-precision sine, for a batch of arguments.
//
// The modulation needs one sine per element and update, and renders must be
// the same to the bit on every platform and processor, so the engine has its
// own sine rather than the maths library's (which differs between systems and
// is slower). It is a short double-precision polynomial evaluated with fused
// multiply-adds, the arithmetic glibc's sinf uses on processors with FMA and
// AVX2, so its values equal that sinf's for 2^-12 <= |x| < 120:
//  - |x| < 2^-12 (zeros and subnormals included): the argument itself;
//  - 2^-12 <= |x| < 120: the polynomial after reduction by multiples of pi/2;
//  - finite |x| >= 120: the polynomial on std::fmod (x, 2 pi's double value),
//    which is exact; the engine's arguments (2 pi times a phase near 0..1)
//    never get here, but the result is still defined the same everywhere;
//  - NaN and infinities: a quiet NaN.
// Every path below gives the same bits; sinesOf takes the fastest one the
// processor has.
enum class SinePath
{
    portable,       // any processor: multiply-adds rounded once in software
    scalarFma,      // FMA instructions, one value at a time
    batchAvx2Fma    // AVX2 and FMA, four values at a time
};

void sinesOf (const float* arguments, float* sines, int32_t count) noexcept;
float sineOf (float argument) noexcept;

// The path sinesOf takes; chosen when the library is loaded.
SinePath sinePath() noexcept;
const char* nameOf (SinePath path) noexcept;
bool isAvailable (SinePath path) noexcept;

// For tests and benchmarks: compute with a given path, or make sinesOf take
// it from now on. The path must be available.
void sinesOf (SinePath path, const float* arguments, float* sines, int32_t count) noexcept;
void useSinePath (SinePath path) noexcept;

// a * b + c rounded once, computed without the C library or FMA instructions
// (the portable path's multiply-add). For finite values whose product and sum
// neither overflow nor come near the subnormal range.
double exactMultiplyAdd (double a, double b, double c) noexcept;
} // namespace corvalune
