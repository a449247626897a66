#include "engine/Sine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace corvalune
{
namespace
{
    using enginetest::bitsOf;
    using enginetest::floatOf;

    // Distance of a float from the exact value in units of the float spacing
    // at the exact value.
    double ulpsFrom (float got, double exact)
    {
        const double magnitude = std::max (std::abs (exact), (double) std::numeric_limits<float>::min());
        const double ulp = std::ldexp (1.0, std::ilogb (magnitude) - 23);
        return std::abs ((double) got - exact) / ulp;
    }

    // Batches of every n-th float of either sign up to the accurate range's
    // end (every one with CORVALUNE_EXHAUSTIVE_SINE set), through sinesOf, each
    // against double-precision sin; stops at the first miss.
    ::testing::AssertionResult sweepIsWithinOneUlp()
    {
        const uint32_t stride = std::getenv ("CORVALUNE_EXHAUSTIVE_SINE") != nullptr ? 1u : 1999u;
        const uint32_t last = bitsOf (sineExactLimit);
        std::vector<float> arguments, sines (1u << 16);
        arguments.reserve (sines.size());
        double worst = 0.0;

        for (const uint32_t sign : { 0u, 0x80000000u })
            for (uint32_t bits = 0; bits <= last; bits += stride)
            {
                arguments.push_back (floatOf (bits | sign));
                if (arguments.size() < sines.size() && bits + stride <= last)
                    continue;

                sinesOf (arguments.data(), sines.data(), (int32_t) arguments.size());
                for (size_t i = 0; i < arguments.size(); ++i)
                {
                    const double ulps = ulpsFrom (sines[i], std::sin ((double) arguments[i]));
                    if (! (ulps <= 1.0))
                        return ::testing::AssertionFailure() << "sine (" << std::hexfloat << arguments[i] << ") = " << sines[i]
                                                             << std::defaultfloat << ", " << ulps << " ulp off";
                    worst = std::max (worst, ulps);
                }
                arguments.clear();
            }

        return ::testing::AssertionSuccess() << "largest error " << worst << " ulp";
    }
} // namespace

TEST (Sine, WithinOneUlpOverTheAccurateRange)
{
    const auto result = sweepIsWithinOneUlp();
    EXPECT_TRUE (result);
    std::printf ("%s\n", result.message());
}

// The ends of the ranges, the signs and what is not a number; the single and
// the batch form (odd length: the vector loop's tail) agree.
TEST (Sine, SpecialArguments)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> arguments = {
        0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-30f, 1.0e-4f, 1.5707963f, 3.1415927f, -3.1415927f,
        4.712389f, 6.2831855f, -6.2831855f, 12.566371f, 65535.996f, 65536.0f, 65536.01f, 1.0e10f, -3.0e38f,
        inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1.0f
    };
    std::vector<float> sines (arguments.size());
    sinesOf (arguments.data(), sines.data(), (int32_t) arguments.size());

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const float x = arguments[i];
        EXPECT_TRUE (std::isnan (x) ? std::isnan (sineOf (x)) : bitsOf (sineOf (x)) == bitsOf (sines[i])) << x;

        if (std::isnan (x))
            EXPECT_TRUE (std::isnan (sines[i]));
        else if (std::abs (x) <= sineExactLimit)
            EXPECT_LE (ulpsFrom (sines[i], std::sin ((double) x)), 1.0) << std::hexfloat << x;
        else // taken as the limit with its sign
            EXPECT_EQ (sines[i], std::copysign (sineOf (sineExactLimit), x)) << x;
    }

    for (const size_t tiny : { 0, 1, 2, 3 })
        EXPECT_EQ (bitsOf (sines[tiny]), bitsOf (arguments[tiny]));
}
} // namespace corvalune
