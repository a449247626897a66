#pragma once

namespace corvalune
{
// Powers of two and ten for the parameter curves and gains, designed here
// (scripts/fit-numerics) so that every system computes the same bits: the
// maths libraries' pow functions differ in the last place between systems.
//
// 2^x = 2^n (1 + f E (f)) with n the whole number nearest x and |f| <= 1/2,
// in double with plain multiplies and adds; the polynomial's relative error
// is below 2^-55, the result's a few units in the last place of a double.
// 10^y is 2^(y log2 10). The single-precision forms round that double once.
//
// Range: below 2^-1022 the result is 0, above 2^1023 infinity; NaN stays NaN.
double twoToThe (double x) noexcept;
double tenToThe (double y) noexcept;

float twoToTheFloat (float y) noexcept;
float tenToTheFloat (float y) noexcept;
} // namespace corvalune
