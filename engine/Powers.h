#pragma once

namespace corvalune
{
// Powers of ten and two for the parameter curves and gains, computed the same
// on every system (the C libraries' pow functions differ in the last bit for
// a few arguments in a thousand, which would change renders).
//
// The single-precision ones repeat glibc's powf arithmetic, which the
// presets were voiced with: 2^x from a table of 2^(i/32) and a cubic, and for
// base ten x times glibc's own approximation of log2 (10). They give glibc's
// values for every argument from -1.6 to 4.1 (the curves' and gains' range).
float tenToTheFloat (float y) noexcept;
float twoToTheFloat (float y) noexcept;

// 10^y in double precision with an error far below half a unit in the last
// place (so rounded as a correctly rounded pow would round it), for |y| up to
// about 300.
double tenToThe (double y) noexcept;
} // namespace corvalune
