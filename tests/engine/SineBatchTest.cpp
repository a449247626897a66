#include "engine/SineBatch.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace corvalune
{
namespace
{
    constexpr SinePath allPaths[] = { SinePath::portable, SinePath::scalarFma, SinePath::batchAvx2Fma };

    using enginetest::bitsOf;
    using enginetest::floatOf;

    bool sameBits (float a, float b)
    {
        return std::isnan (a) ? std::isnan (b) : bitsOf (a) == bitsOf (b);
    }

    bool processorHasFma()
    {
#if defined(__x86_64__) || defined(__i386__)
        return __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }

#if defined(__x86_64__) || defined(__i386__)
    __attribute__ ((target ("fma"))) double instructionMultiplyAdd (double a, double b, double c)
    {
        return __builtin_fma (a, b, c);
    }
#else
    double instructionMultiplyAdd (double a, double b, double c) { return std::fma (a, b, c); }
#endif

    // The reference arithmetic: the polynomial as the C library writes it,
    // one value at a time, with the processor's own fused multiply-add where
    // it has one (exactMultiplyAdd is checked against it below).
    float referenceSine (float y)
    {
        const auto fused = processorHasFma() ? instructionMultiplyAdd : exactMultiplyAdd;
        const float magnitude = std::abs (y);

        if (std::isnan (y) || std::isinf (y))
            return std::numeric_limits<float>::quiet_NaN();
        if (magnitude < 0x1p-12f)
            return y;

        const double x = magnitude < 120.0f ? (double) y : std::fmod ((double) y, 0x1.921fb54442d18p+2);
        const double c[2][5] = { { 0x1.0p+0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16 },
                                 { -0x1.0p+0, 0x1.ffffffd0c621cp-2, -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16 } };
        const double s[3] = { -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 };

        const int32_t n = ((int32_t) (x * 0x1.45f306dc9c883p+23) + 0x800000) >> 24;
        const double r = fused (-(double) n, 0x1.921fb54442d18p+0, x);
        const double r2 = r * r;

        if ((n & 1) == 0)
        {
            const double r1 = (n & 2) != 0 ? -r : r;
            const double r3 = r2 * r1;
            return (float) fused (fused (r2, s[2], s[1]), r2 * r3, fused (r3, s[0], r1));
        }

        const double* k = c[(n & 2) != 0 ? 1 : 0];
        const double r4 = r2 * r2;
        return (float) fused (fused (r2, k[4], k[3]), r2 * r4, fused (r4, k[2], fused (r2, k[1], k[0])));
    }

    // Compares every available path with the reference for a batch of
    // arguments (the batch path with its length as given, so the tail after
    // the last group of four is covered); returns the first difference.
    ::testing::AssertionResult pathsMatchReference (const std::vector<float>& arguments)
    {
        std::vector<float> sines (arguments.size());

        for (const SinePath path : allPaths)
        {
            if (! isAvailable (path))
                continue;

            sinesOf (path, arguments.data(), sines.data(), (int32_t) arguments.size());

            for (size_t i = 0; i < arguments.size(); ++i)
            {
                const float expected = referenceSine (arguments[i]);
                if (! sameBits (expected, sines[i]))
                    return ::testing::AssertionFailure() << nameOf (path) << ": sine (" << std::hexfloat << arguments[i]
                                                         << ") = " << sines[i] << ", reference " << expected;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Every n-th float of either sign up to 130 (past the end of the
    // polynomial's own range); with CORVALUNE_EXHAUSTIVE_SINE set, every one.
    template <typename Check>
    void sweepArguments (Check&& check)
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
                    ASSERT_TRUE (check (batch));
                    batch.clear();
                }
            }
        }
    }

    // CORVALUNE_SINE_PATH=portable or scalarFma makes every engine in this
    // program take that path (ctest renders the golden output so, as
    // processors without AVX2 or FMA would).
    class SinePathFromEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            const char* name = std::getenv ("CORVALUNE_SINE_PATH");
            if (name == nullptr || *name == '\0')
                return;

            const std::string wanted (name);
            const SinePath path = wanted == "portable" ? SinePath::portable : wanted == "scalarFma" ? SinePath::scalarFma : SinePath::batchAvx2Fma;
            ASSERT_TRUE (wanted == "portable" || wanted == "scalarFma" || wanted == "batchAvx2Fma") << "unknown sine path " << wanted;
            if (! isAvailable (path))
                GTEST_SKIP() << "this processor lacks the " << nameOf (path) << " path";
            useSinePath (path);
        }
    };

    [[maybe_unused]] const auto* const sinePathFromEnvironment = ::testing::AddGlobalTestEnvironment (new SinePathFromEnvironment);
} // namespace

// Results that must come out exactly: the low bits the product's rounding
// would lose, ties, cancellation and signs.
TEST (SineBatch, ExactMultiplyAddRoundsOnce)
{
    struct Case
    {
        double a, b, c, expected;
    };
    const Case cases[] = {
        { 1 + 0x1p-30, 1 + 0x1p-30, -(1 + 0x1p-29), 0x1p-60 },
        { 1 - 0x1p-53, 1 - 0x1p-53, -(1 - 0x1p-52), 0x1p-106 },   // the product rounded to 64 bits loses it
        { 1 + 0x1p-52, 1 - 0x1p-53, -1.0, 0x1p-53 - 0x1p-105 },
        { 1 + 0x1p-52, 1.5, 0.0, 1.5 + 0x1p-51 },                    // tie, to even (up)
        { 1 + 0x1p-52, 1.5, -0x1p-200, 1.5 + 0x1p-52 },              // just below that tie
        { 1 + 0x3p-52, 1.5, 0.0, 1.5 + 0x1p-50 },                    // tie, to even (down)
        { 1 + 0x1p-52, 1 + 0x1p-52, 0x1p-53, 1 + 0x3p-52 },          // rounding the product first makes a tie
        { -3.0, 0x1.5555555555555p-2, 1.0, 0x1p-54 },
        { -7.0, 0x1.921fb54442d18p+0, 0x1.5fdbbep+3, -0x1.3774eeap-22 },   // reducing the float nearest 7 pi / 2
        { 2.0, 3.0, -6.0, 0.0 },
    };

    for (const auto& k : cases)
        EXPECT_EQ (exactMultiplyAdd (k.a, k.b, k.c), k.expected) << std::hexfloat << k.a << " * " << k.b << " + " << k.c;

    if (! processorHasFma())
        GTEST_SKIP() << "no FMA instruction to compare with";

    // Random operands, half of them with c close to -a * b so that most of
    // the product cancels.
    std::mt19937_64 random (13);
    std::uniform_real_distribution<double> mantissa (1.0, 2.0);
    std::uniform_int_distribution<int> exponent (-60, 60);
    const auto number = [&] { return std::ldexp ((random() & 1) != 0 ? -mantissa (random) : mantissa (random), exponent (random)); };

    for (int i = 0; i < 2000000; ++i)
    {
        const double a = number();
        const double b = number();
        const double c = (i & 1) != 0 ? number() : -(a * b) * (1 + std::ldexp (mantissa (random), -40 - (i % 20)));
        const double expected = instructionMultiplyAdd (a, b, c);
        const double got = exactMultiplyAdd (a, b, c);
        ASSERT_EQ (std::memcmp (&expected, &got, sizeof (double)), 0)
            << std::hexfloat << a << " * " << b << " + " << c << " = " << expected << ", got " << got;
    }
}

TEST (SineBatch, SpecialArgumentsOnEveryPath)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> arguments = {
        0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-30f, 1.0e-4f, 2.9e-4f, 3.0e-4f,
        0.7499999f, 0.75f, 0.7853981f, 0.7853982f, 1.5707963f, 3.1415927f, 4.712389f, 6.2831855f, -6.2831855f,
        119.99999f, 120.0f, 120.00001f, -120.0f, 1.0e10f, -3.0e38f, inf, -inf,
        std::numeric_limits<float>::quiet_NaN(), 1.0f // odd count: the last one on its own
    };

    EXPECT_TRUE (pathsMatchReference (arguments));

    std::vector<float> sines (arguments.size());
    sinesOf (arguments.data(), sines.data(), (int32_t) arguments.size());
    for (const size_t tiny : { 0, 1, 2, 3 })
        EXPECT_EQ (bitsOf (sines[tiny]), bitsOf (arguments[tiny]));
    for (const size_t notFinite : { 22, 23, 24 })
        EXPECT_TRUE (std::isnan (sines[notFinite]));
}

// Past 120 the argument is reduced by the double nearest to 2 pi, close
// enough to the true reduction for arguments of a few thousand.
TEST (SineBatch, LargeArgumentsStayCloseToTheSine)
{
    std::vector<float> arguments;
    for (float y = 120.5f; y < 5000.0f; y = y * 1.01f + 0.37f)
    {
        arguments.push_back (y);
        arguments.push_back (-y);
    }
    std::vector<float> sines (arguments.size());
    sinesOf (arguments.data(), sines.data(), (int32_t) arguments.size());

    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_NEAR (sines[i], std::sin ((double) arguments[i]), 2.0e-7) << arguments[i];
    EXPECT_TRUE (pathsMatchReference (arguments));
}

TEST (SineBatch, SweepOfArgumentsOnEveryPath)
{
    sweepArguments (pathsMatchReference);
}

// The polynomial is glibc's sinf where glibc takes its FMA code (processors
// with FMA and AVX2); there the engine's sine is the library's to the bit.
TEST (SineBatch, SweepOfArgumentsGivesTheLibrarysValues)
{
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
    if (! __builtin_cpu_supports ("fma") || ! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "the library uses other arithmetic on this processor";

    sweepArguments ([] (const std::vector<float>& arguments) -> ::testing::AssertionResult {
        std::vector<float> sines (arguments.size());
        sinesOf (arguments.data(), sines.data(), (int32_t) arguments.size());

        for (size_t i = 0; i < arguments.size(); ++i)
        {
            const float magnitude = std::abs (arguments[i]);
            const float expected = std::sin (arguments[i]);
            if (magnitude >= 0x1p-12f && magnitude < 120.0f && ! sameBits (expected, sines[i]))
                return ::testing::AssertionFailure() << "sin (" << std::hexfloat << arguments[i] << ") = " << expected
                                                     << ", engine gave " << sines[i];
        }
        return ::testing::AssertionSuccess();
    });
#else
    GTEST_SKIP() << "only glibc's sinf uses this polynomial";
#endif
}
} // namespace corvalune
