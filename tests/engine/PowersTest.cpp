#include "engine/Powers.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace corvalune
{
namespace
{
    using enginetest::bitsOf;
    using enginetest::floatOf;

    // Every n-th float (every one with CORVALUNE_EXHAUSTIVE_POWERS set) of
    // the given sign with a magnitude from smallest to largest.
    template <typename Check>
    void sweepFloats (bool negative, float smallest, float largest, uint32_t stride, Check&& check)
    {
        if (std::getenv ("CORVALUNE_EXHAUSTIVE_POWERS") != nullptr)
            stride = 1;

        const uint32_t sign = negative ? 0x80000000u : 0u;
        for (uint32_t bits = bitsOf (smallest); bits <= bitsOf (largest); bits += stride)
            if (! check (floatOf (bits | sign)))
                return;
    }

    double relativeError (double got, double exact)
    {
        return std::abs (got - exact) / exact;
    }

    // Distance of a float from the exact value in units of the float spacing
    // at the exact value.
    double ulpsFrom (float got, double exact)
    {
        const double ulp = std::ldexp (1.0, std::ilogb (exact) - 23);
        return std::abs ((double) got - exact) / ulp;
    }
} // namespace

// Against the C library's double-precision powers, far more accurate than a
// float needs. The error of 10^y grows with |y|: y log2 (10) is rounded to
// double, which moves the result by up to about an ulp of that product.
TEST (Powers, DoubleFollowsTheLibrary)
{
    sweepFloats (true, 0.0f, 1022.0f, 100003, [] (float x) {
        EXPECT_LE (relativeError (twoToThe (x), std::exp2 ((double) x)), 0x1p-51) << std::hexfloat << x;
        return ! ::testing::Test::HasFailure();
    });
    sweepFloats (false, 0.0f, 1023.0f, 100003, [] (float x) {
        EXPECT_LE (relativeError (twoToThe (x), std::exp2 ((double) x)), 0x1p-51) << std::hexfloat << x;
        return ! ::testing::Test::HasFailure();
    });
    for (const bool negative : { true, false })
        sweepFloats (negative, 0.0f, 300.0f, 100003, [] (float y) {
            const double bound = 0x1p-51 + std::abs (y) * 3.33 * 0x1p-52;
            EXPECT_LE (relativeError (tenToThe (y), std::pow (10.0, (double) y)), bound) << std::hexfloat << y;
            return ! ::testing::Test::HasFailure();
        });
}

// Every argument the curves and gains can give, rounded once to float: the
// decay curve 10^(3a) and the cut-off curve 2^(4a) (a from 0 to 1), the
// levels and shelves 10^(dB / 20) (-30..10 dB) and the loop gains 10^e
// (e from -9 up).
TEST (Powers, SingleWithinOneUlpOverTheCurvesAndGains)
{
    const auto tenWithinOneUlp = [] (float y) {
        EXPECT_LE (ulpsFrom (tenToTheFloat (y), std::pow (10.0, (double) y)), 1.0) << std::hexfloat << "10^" << y;
        EXPECT_LE (ulpsFrom ((float) tenToThe (y), std::pow (10.0, (double) y)), 1.0) << std::hexfloat << "10^" << y;
        return ! ::testing::Test::HasFailure();
    };
    const auto twoWithinOneUlp = [] (float y) {
        EXPECT_LE (ulpsFrom (twoToTheFloat (y), std::exp2 ((double) y)), 1.0) << std::hexfloat << "2^" << y;
        return ! ::testing::Test::HasFailure();
    };

    sweepFloats (true, 0.0f, 9.1f, 1009, tenWithinOneUlp);
    sweepFloats (false, 0.0f, 3.0f, 1009, tenWithinOneUlp);
    sweepFloats (false, 0.0f, 4.0f, 1009, twoWithinOneUlp);
}

TEST (Powers, ExactPointsAndTheEndsOfTheRange)
{
    for (int32_t n = -1022; n <= 1023; ++n)
        EXPECT_EQ (twoToThe ((double) n), std::ldexp (1.0, n)) << n;

    EXPECT_EQ (tenToTheFloat (0.0f), 1.0f);
    EXPECT_EQ (tenToTheFloat (1.0f), 10.0f);
    EXPECT_EQ (tenToTheFloat (3.0f), 1000.0f); // the decay curve's top, 60 s
    EXPECT_EQ (twoToTheFloat (4.0f), 16.0f);   // the cut-off curves' top
    EXPECT_EQ (twoToTheFloat (-0.0f), 1.0f);

    EXPECT_EQ (twoToThe (-1100.0), 0.0);
    EXPECT_EQ (twoToThe (1100.0), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (twoToThe (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (tenToTheFloat (-100.0f), 0.0f);
    EXPECT_EQ (tenToTheFloat (100.0f), std::numeric_limits<float>::infinity());
}
} // namespace corvalune
