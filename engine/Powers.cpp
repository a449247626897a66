#include "Powers.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace corvalune
{
namespace
{
    // From scripts/fit-numerics. E (f) from f^0 up: 2^f = 1 + f E (f), |f| <= 1/2.
    constexpr double powerTerms[11] = {
        0x1.62e42fefa39efp-1,
        0x1.ebfbdff82c598p-3,
        0x1.c6b08d704a0c2p-5,
        0x1.3b2ab6fba1ddap-7,
        0x1.5d87fe78a5276p-10,
        0x1.430913096fd9fp-13,
        0x1.ffcbfc670dcd4p-17,
        0x1.62bfd47773353p-20,
        0x1.b524fae627834p-24,
        0x1.e6063f7217bc6p-28,
        0x1.e9d3fe3952179p-32,
    };

    // log2 (10), the nearest double.
    constexpr double log2OfTen = 0x1.a934f0979a371p+1;

    // Adding this to a number below 2^51 in magnitude rounds it to a whole
    // number.
    constexpr double roundingShift = 0x1.8p+52;

    constexpr double lowestExponent = -1022.0;
    constexpr double highestExponent = 1023.0;

    double doubleOf (uint64_t bits) noexcept
    {
        double x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }
} // namespace

double twoToThe (double x) noexcept
{
    if (std::isnan (x))
        return x;
    if (x < lowestExponent)
        return 0.0;
    if (x > highestExponent)
        return std::numeric_limits<double>::infinity();

    const double n = (x + roundingShift) - roundingShift;
    const double f = x - n; // exact

    double e = powerTerms[10];
    for (int k = 9; k >= 0; --k)
        e = e * f + powerTerms[k];

    const auto exponent = (uint64_t) ((int64_t) n + 1023);
    return (1.0 + f * e) * doubleOf (exponent << 52);
}

double tenToThe (double y) noexcept
{
    return twoToThe (y * log2OfTen);
}

float twoToTheFloat (float y) noexcept
{
    return (float) twoToThe ((double) y);
}

float tenToTheFloat (float y) noexcept
{
    return (float) tenToThe ((double) y);
}
} // namespace corvalune
