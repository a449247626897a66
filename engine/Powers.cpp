#include "Powers.h"

#include "SineBatch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvalune
{
namespace
{
    double doubleOf (uint64_t bits) noexcept
    {
        double x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    uint64_t bitsOf (double x) noexcept
    {
        uint64_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    // 2^(i/32) for i = 0..31, each with i/32 taken off its exponent field so
    // that adding the whole step count k (in units of 1/32) back in gives
    // 2^(k/32).
    constexpr uint64_t stepPowers[32] = {
        0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
        0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
        0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
        0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
        0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
        0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
        0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
        0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
    };

    // 2^r ~ 1 + r (c2 + r (c1 + r c0)) for |r| <= 1/64.
    constexpr double cubic0 = 0x1.c6af84b912394p-5;
    constexpr double cubic1 = 0x1.ebfce50fac4f3p-3;
    constexpr double cubic2 = 0x1.62e42ff0c52d6p-1;

    // Adding this rounds to a multiple of 1/32 and leaves the multiple in the
    // low bits.
    constexpr double stepShift = 0x1.8p+47;

    // glibc's powf takes log2 (10) as this (its own approximation, a few
    // units above the nearest double 0x1.a934f0979a371p+1).
    constexpr double log2OfTenAsGlibc = 0x1.a934f0979b22dp+1;

    // 2^x to single precision, for |x| well below 126.
    float twoToTheSingle (double x) noexcept
    {
        const double shifted = x + stepShift;
        const uint64_t steps = bitsOf (shifted);
        const double whole = shifted - stepShift;
        const double r = x - whole;
        const double scale = doubleOf (stepPowers[steps % 32] + (steps << 47));

        const double z = cubic0 * r + cubic1;
        const double r2 = r * r;
        const double y = cubic2 * r + 1.0;
        return (float) ((z * r2 + y) * scale);
    }

    // Double-double arithmetic: value = high + low, |low| <= half an ulp of high.
    struct Wide
    {
        double high, low;
    };

    Wide sumOf (double a, double b) noexcept
    {
        const double sum = a + b;
        const double bPart = sum - a;
        return { sum, (a - (sum - bPart)) + (b - bPart) };
    }

    Wide normalised (double high, double low) noexcept
    {
        const double sum = high + low;
        return { sum, low - (sum - high) };
    }

    Wide product (Wide a, Wide b) noexcept
    {
        const double p = a.high * b.high;
        const double error = exactMultiplyAdd (a.high, b.high, -p) + (a.high * b.low + a.low * b.high);
        return normalised (p, error);
    }

    Wide plus (Wide a, Wide b) noexcept
    {
        const Wide s = sumOf (a.high, b.high);
        return normalised (s.high, s.low + (a.low + b.low));
    }

    constexpr Wide log2OfTen { 0x1.a934f0979a371p+1, 0x1.7f2495fb7fa6dp-53 };
    constexpr Wide logOfTwo { 0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56 };

    // 1/k! for k = 0..21.
    constexpr Wide inverseFactorials[22] = {
        { 0x1.0000000000000p+0, 0.0 }, { 0x1.0000000000000p+0, 0.0 }, { 0x1.0000000000000p-1, 0.0 },
        { 0x1.5555555555555p-3, 0x1.5555555555555p-57 }, { 0x1.5555555555555p-5, 0x1.5555555555555p-59 },
        { 0x1.1111111111111p-7, 0x1.1111111111111p-63 }, { 0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65 },
        { 0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73 }, { 0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76 },
        { 0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73 }, { 0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76 },
        { 0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80 }, { 0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83 },
        { 0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87 }, { 0x1.93974a8c07c9dp-37, 0x1.05d6f8a2efd1fp-92 },
        { 0x1.ae7f3e733b81fp-41, 0x1.1d8656b0ee8cbp-97 }, { 0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101 },
        { 0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103 }, { 0x1.6827863b97d97p-53, 0x1.eec01221a8b0bp-107 },
        { 0x1.2f49b46814157p-57, 0x1.2650f61dbdcb4p-112 }, { 0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120 },
        { 0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120 },
    };
} // namespace

float twoToTheFloat (float y) noexcept
{
    return twoToTheSingle ((double) y);
}

float tenToTheFloat (float y) noexcept
{
    return twoToTheSingle ((double) y * log2OfTenAsGlibc);
}

// 10^y = 2^n e^(f ln 2) with y log2 (10) = n + f, |f| <= 1/2, all in
// double-double; e^g by its series to g^21, below 2^-80 of the result.
double tenToThe (double y) noexcept
{
    const double p = y * log2OfTen.high;
    const double pError = exactMultiplyAdd (y, log2OfTen.high, -p) + y * log2OfTen.low;
    const double n = std::floor (p + 0.5);
    const Wide f = sumOf (p - n, pError);
    const Wide g = product (f, logOfTwo);

    Wide series = inverseFactorials[21];
    for (int k = 20; k >= 0; --k)
        series = plus (product (series, g), inverseFactorials[k]);

    const auto exponent = (int64_t) n;
    return series.high * doubleOf ((uint64_t) (exponent + 1023) << 52);
}
} // namespace corvalune
