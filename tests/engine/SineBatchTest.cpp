#include "engine/SineBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace corvalune
{
namespace
{
    uint32_t bitsOf (float x)
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    float floatOf (uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // Compares sinesOf with the library, batch by batch; returns the first
    // argument that differs, or none.
    ::testing::AssertionResult matchesLibrary (const std::vector<float>& arguments)
    {
        std::vector<float> sines (arguments.size());
        sinesOf (arguments.data(), sines.data(), (int32_t) arguments.size());

        for (size_t i = 0; i < arguments.size(); ++i)
        {
            const float expected = std::sin (arguments[i]);
            const bool same = std::isnan (expected) ? std::isnan (sines[i]) : bitsOf (expected) == bitsOf (sines[i]);
            if (! same)
                return ::testing::AssertionFailure() << "sin (" << std::hexfloat << arguments[i] << ") = " << expected
                                                     << ", batch gave " << sines[i];
        }
        return ::testing::AssertionSuccess();
    }
} // namespace

TEST (SineBatch, SpecialArgumentsGiveTheLibrarysValues)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> arguments = {
        0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-30f, 1.0e-4f, 2.9e-4f, 3.0e-4f,
        0.7499999f, 0.75f, 0.7853981f, 0.7853982f, 1.5707963f, 3.1415927f, 4.712389f, 6.2831855f, -6.2831855f,
        119.99999f, 120.0f, 120.00001f, -120.0f, 1.0e10f, -3.0e38f, inf, -inf,
        std::numeric_limits<float>::quiet_NaN(), 1.0f // odd count: the last one on its own
    };

    EXPECT_TRUE (matchesLibrary (arguments));
}

// Every n-th float of either sign up to 130 (past the end of the inline
// range); with CORVALUNE_EXHAUSTIVE_SINE set, every one of them.
TEST (SineBatch, SweepOfArgumentsGivesTheLibrarysValues)
{
    const uint32_t stride = std::getenv ("CORVALUNE_EXHAUSTIVE_SINE") != nullptr ? 1u : 997u;
    const uint32_t last = bitsOf (130.0f);
    std::vector<float> batch;
    batch.reserve (1u << 16);

    for (const uint32_t sign : { 0u, 0x80000000u })
    {
        for (uint32_t bits = 0; bits <= last; bits += stride)
        {
            batch.push_back (floatOf (bits | sign));

            if (batch.size() == batch.capacity() - 1 || bits + stride > last)
            {
                ASSERT_TRUE (matchesLibrary (batch));
                batch.clear();
            }
        }
    }
}
} // namespace corvalune
