#include "Sine.h"

#include <cfloat>
#include <cstring>

// The reduction's rounding trick needs every operation rounded to double, with
// no wider intermediates (SSE2 on x86-64).
#if ! defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
 #error "The engine's sine needs double arithmetic without excess precision"
#endif

namespace corvalune
{
namespace
{
    // From scripts/fit-numerics. Q (s) from s^0 up: sin r = r (1 + s Q (s)),
    // s = r^2, |r| <= pi/2.
    constexpr double sineTerms[5] = {
        -0x1.5555555460527p-3,
        0x1.11110fdaaeedap-7,
        -0x1.a01905b9e4733p-13,
        0x1.7196916e492b6p-19,
        -0x1.9db1ca1e210dcp-26,
    };

    // pi as two doubles, the first short enough that k times it is exact for
    // every k the reduction meets.
    constexpr double piHigh = 0x1.921fb54400000p+1;
    constexpr double piLow = 0x1.0b4611a626331p-33;
    constexpr double inversePi = 0x1.45f306dc9c883p-2;

    // Adding this to a number below 2^51 in magnitude rounds it to a whole
    // number, which then sits in the low bits of the sum.
    constexpr double roundingShift = 0x1.8p+52;

    constexpr uint32_t limitBits = 0x47800000u; // sineExactLimit
    constexpr uint32_t infinityBits = 0x7f800000u;

    uint64_t bitsOf (double x) noexcept
    {
        uint64_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    double doubleOf (uint64_t bits) noexcept
    {
        double x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // Finite arguments beyond the limit (infinities too) as the limit with
    // their sign; NaN as it is. On the bits, so that it vectorises without
    // branches.
    float clamped (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        const uint32_t magnitude = bits & 0x7fffffffu;
        const bool large = magnitude > limitBits && magnitude <= infinityBits;
        bits = large ? (bits & 0x80000000u) | limitBits : bits;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // x = k pi + r, sin x = (-1)^k sin r, for |x| <= sineExactLimit or NaN.
    float sineOfDouble (double x) noexcept
    {
        const double shifted = x * inversePi + roundingShift;
        const double k = shifted - roundingShift;
        const uint64_t oddSign = bitsOf (shifted) << 63;

        const double r = (x - k * piHigh) - k * piLow;
        const double s = r * r;

        double q = sineTerms[4];
        q = q * s + sineTerms[3];
        q = q * s + sineTerms[2];
        q = q * s + sineTerms[1];
        q = q * s + sineTerms[0];

        // r (1 + s Q) rather than r + r s Q: the same accuracy, and -0 stays -0.
        const double sine = r * (1.0 + s * q);
        return (float) doubleOf (bitsOf (sine) ^ oddSign);
    }
} // namespace

void sinesOf (const float* arguments, float* sines, int32_t count) noexcept
{
    for (int32_t i = 0; i < count; ++i)
        sines[i] = sineOfDouble ((double) clamped (arguments[i]));
}

float sineOf (float argument) noexcept
{
    return sineOfDouble ((double) clamped (argument));
}
} // namespace corvalune
