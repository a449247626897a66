#include "engine/Powers.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

    // The normalised values a parameter can take: multiples of 0.0001 as the
    // host's single-precision parameters snap them, and as exact decimals.
    [[maybe_unused]] std::vector<double> snappedValues()   // used only where glibc is
    {
        std::vector<double> values;
        for (int32_t k = 0; k <= 10000; ++k)
        {
            values.push_back ((double) (0.0001f * (float) k));
            values.push_back ((double) k / 10000.0);
        }
        return values;
    }
} // namespace

// Values glibc's powf gives (some not the nearest float to the true power,
// which is what the presets were voiced with); the same on every system.
TEST (Powers, SingleAsGlibcsPowf)
{
    struct Case
    {
        float y, tenToThe, twoToThe;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { -0.0f, 1.0f, 1.0f },
        { 1.0f, 10.0f, 2.0f },
        { 3.0f, 1000.0f, 8.0f },
        { -1.5f, 0x1.030dc4p-5f, 0x1.6a09e6p-2f },
        { 0x1.c432ccp-4f, 0x1.4a1886p+0f, 0x1.145beap+0f },   // the nearest float to 10^y is 0x1.4a1884p+0
        { 0x1.c3127p-2f, 0x1.60f28ap+1f, 0x1.5b693ep+0f },
        { -0x1.265fd8p+0f, 0x1.220a9ap-4f, 0x1.cd78e4p-2f },
        { 0x1.52a304p+0f, 0x1.507314p+4f, 0x1.403186p+1f },   // the nearest float to 2^y is 0x1.403184p+1
    };

    for (const auto& k : cases)
    {
        EXPECT_EQ (bitsOf (tenToTheFloat (k.y)), bitsOf (k.tenToThe)) << std::hexfloat << "10^" << k.y << " = " << tenToTheFloat (k.y);
        EXPECT_EQ (bitsOf (twoToTheFloat (k.y)), bitsOf (k.twoToThe)) << std::hexfloat << "2^" << k.y << " = " << twoToTheFloat (k.y);
    }
}

TEST (Powers, DoubleRoundsCorrectly)
{
    // The nearest doubles to 10^n, as the compiler reads them.
    const double powers[] = { 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
                              1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3,
                              1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16,
                              1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    for (int32_t n = -20; n <= 22; ++n)
        EXPECT_EQ (tenToThe ((double) n), powers[n + 20]) << n;

    EXPECT_EQ (tenToThe (0.5), 0x1.94c583ada5b53p+1);    // sqrt (10)
    EXPECT_EQ (tenToThe (-0.25), 0x1.1feb33c1c381ep-1);
}

#if defined(__GLIBC__)
// Every argument the curves and gains can give: the decay curve 10^(3a) and
// the cut-off curve 2^(4a) of the normalised value, 10^(dB / 20) of the dry
// and wet levels (-30..0 dB) and of the shelves (0..10 dB, either sign).
TEST (Powers, SingleGivesGlibcsValuesForEveryParameterValue)
{
    for (const double x : snappedValues())
    {
        const auto a = (float) x;
        const auto levelDb = (float) (30.0 * x - 30.0);
        const auto shelfDb = std::abs ((float) (10.0 * x - 10.0));

        for (const float y : { 3.0f * a, 0.05f * levelDb, shelfDb / 20.0f })
            ASSERT_EQ (bitsOf (tenToTheFloat (y)), bitsOf (std::pow (10.0f, y))) << std::hexfloat << "10^" << y;
        ASSERT_EQ (bitsOf (twoToTheFloat (4.0f * a)), bitsOf (std::pow (2.0f, 4.0f * a))) << std::hexfloat << "2^" << 4.0f * a;
    }
}

TEST (Powers, SingleGivesGlibcsValuesAcrossTheRange)
{
    const auto sameAsGlibc = [] (float y) {
        EXPECT_EQ (bitsOf (tenToTheFloat (y)), bitsOf (std::pow (10.0f, y))) << std::hexfloat << "10^" << y;
        EXPECT_EQ (bitsOf (twoToTheFloat (y)), bitsOf (std::pow (2.0f, y))) << std::hexfloat << "2^" << y;
        return ! ::testing::Test::HasFailure();
    };
    sweepFloats (true, 0.0f, 1.6f, 1009, sameAsGlibc);
    sweepFloats (false, 0.0f, 4.1f, 1009, sameAsGlibc);
}

// The loop gain, 10^e rounded to single precision, for every exponent from
// the shortest decay in the largest room (-9) to the longest in the smallest.
TEST (Powers, DoubleGivesGlibcsSingleValuesForLoopGains)
{
    sweepFloats (true, 0.002f, 9.1f, 97, [] (float e) {
        EXPECT_EQ (bitsOf ((float) tenToThe ((double) e)), bitsOf ((float) std::pow (10.0, (double) e))) << std::hexfloat << e;
        return ! ::testing::Test::HasFailure();
    });
}
#endif
} // namespace corvalune
