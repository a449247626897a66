#include "Sine.h"

#include <cfloat>
#include <cmath>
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
    // From scripts/fit-numerics. Q (s) from s^0 up: sin r = r + r s Q (s),
    // s = r^2, |r| <= pi/2 (evaluated as r (1 + s Q (s))).
    constexpr double sineTerms[5] = {
        -0x1.5555555460527p-3,
        0x1.11110fdaaeedap-7,
        -0x1.a01905b9e4733p-13,
        0x1.7196916e492b6p-19,
        -0x1.9db1ca1e210dcp-26,
    };

    // pi as three doubles, the first two short enough that k times them is
    // exact for every k the reduction meets.
    constexpr double piHigh = 0x1.921fb54400000p+1;
    constexpr double piMiddle = 0x1.0b4611a600000p-33;
    constexpr double piLow = 0x1.3198a2e037073p-68;
    constexpr double inversePi = 0x1.45f306dc9c883p-2;

    // Adding this to a number below 2^51 in magnitude rounds it to a whole
    // number, which then sits in the low bits of the sum.
    constexpr double roundingShift = 0x1.8p+52;

    constexpr double twoPi = 2.0 * 3.14159265358979323846;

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

    // sin x for |x| <= sineExactLimit (or NaN): x = k pi + r, sin x = (-1)^k sin r.
    // Branch-free, so that a batch vectorises.
    float reducedSine (double x) noexcept
    {
        const double shifted = x * inversePi + roundingShift;
        const double k = shifted - roundingShift;
        const uint64_t oddSign = bitsOf (shifted) << 63;

        const double r = ((x - k * piHigh) - k * piMiddle) - k * piLow;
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

    // Arguments out of the accurate range, brought into it (NaN stays NaN).
    double inRange (float x) noexcept
    {
        const auto wide = (double) x;
        return std::abs (wide) <= (double) sineExactLimit ? wide : std::fmod (wide, twoPi);
    }
} // namespace

void sinesOf (const float* arguments, float* sines, int32_t count) noexcept
{
    constexpr int32_t batch = 64;
    double wide[batch];

    for (int32_t first = 0; first < count; first += batch)
    {
        const int32_t n = count - first < batch ? count - first : batch;

        for (int32_t i = 0; i < n; ++i)
            wide[i] = inRange (arguments[first + i]);

        for (int32_t i = 0; i < n; ++i)
            sines[first + i] = reducedSine (wide[i]);
    }
}

float sineOf (float argument) noexcept
{
    return reducedSine (inRange (argument));
}
} // namespace corvalune
