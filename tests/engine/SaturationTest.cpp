/*
 * Checks the single-sample curves and the in-place block form: sample values and shape of
 * softSaturate, its exact ±1 limits for huge and infinite input, hardClip's clamp to ±2, and that
 * saturateBlock gives, for each mode, exactly what the single-sample function gives (off leaves
 * samples unchanged).
 */
#include "engine/Saturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace corvalune
{
namespace
{
    constexpr float inf = std::numeric_limits<float>::infinity();

    TEST (Saturation, SoftCurveValues)
    {
        struct Case
        {
            float x, expected, tolerance;
        };

        const Case cases[] = {
            { 0.0f, 0.0f, 0.0f },
            { 0.01f, 0.010007f, 1.0e-6f },
            { 0.5f, 0.4855f, 1.0e-4f },
            { -1.0f, -0.8392f, 1.0e-4f },
            { 2.0f, 0.9872f, 1.0e-4f },
            { 4.0f, 0.9996f, 1.0e-4f },
        };

        for (const auto& c : cases)
            EXPECT_NEAR (softSaturate (c.x), c.expected, c.tolerance) << c.x;
    }

    // The curve rises up to x = 6.57, where it crosses 1, and settles back
    // onto 1 from less than 1e-5 above it.
    TEST (Saturation, SoftCurveIsOddRisingAndBoundedWithUnitSlopeAtZero)
    {
        // Slope at zero: for a tiny x the ratio y / x must be within 1e-3 of 1.
        EXPECT_NEAR (softSaturate (1.0e-4f) / 1.0e-4f, 1.0f, 1.0e-3f);

        // Starting at 0 lets the first point, softSaturate (0.001), pass the rising check.
        float previous = 0.0f;
        // Steps of 1% from 0.001 up to 300 give about 1270 points.
        for (float x = 1.0e-3f; x < 300.0f; x *= 1.01f)
        {
            const float y = softSaturate (x);
            // Oddness is checked exactly, bit for bit, not within a tolerance.
            ASSERT_EQ (softSaturate (-x), -y) << x;
            // The 1e-5 margin above 1 allows for the overshoot past x = 6.57.
            ASSERT_LE (y, 1.00001f) << x;

            // Rising is only required below 6.5, short of the crossing, because beyond it the
            // curve comes back down toward 1.
            if (x < 6.5f)
            {
                ASSERT_GT (y, previous) << x;
            }

            previous = y;
        }
    }

    // Far out the curve is exactly +-1 in single precision; its fifth powers
    // would overflow, and a NaN must never enter the loop.
    TEST (Saturation, HugeSamplesSaturateToOne)
    {
        for (const float x : { 1.0e3f, 1.0e4f, 3.0e7f, 6.0e7f, 1.0e30f, 3.0e38f, inf })
        {
            EXPECT_EQ (softSaturate (x), 1.0f) << x;
            EXPECT_EQ (softSaturate (-x), -1.0f) << x;
        }
    }

    TEST (Saturation, HardClipLimitsToTwo)
    {
        // Values exactly at ±2 pass through unchanged, and infinities clamp to the limits.
        const std::pair<float, float> cases[] = {
            { -inf, -2.0f },
            { -3.0f, -2.0f },
            { -2.0f, -2.0f },
            { -1.5f, -1.5f },
            { 0.0f, 0.0f },
            { 1.999f, 1.999f },
            { 2.0f, 2.0f },
            { 2.5f, 2.0f },
            { inf, 2.0f },
        };

        for (const auto& [x, expected] : cases)
            EXPECT_EQ (hardClip (x), expected) << x;
    }

    TEST (Saturation, BlockAppliesTheCurveOfItsMode)
    {
        const std::vector<float> input { -5.0f, -2.5f, -1.0f, -0.1f, 0.0f, 0.3f, 1.0f, 2.2f, 7.0f };

        for (const auto mode : { SaturationMode::off, SaturationMode::soft, SaturationMode::hard })
        {
            // A fresh copy for each mode, since saturateBlock overwrites its buffer.
            auto block = input;
            saturateBlock (mode, block.data(), (int32_t) block.size());

            for (size_t i = 0; i < input.size(); ++i)
            {
                const float x = input[i];
                const float expected = mode == SaturationMode::soft   ? softSaturate (x)
                                       : mode == SaturationMode::hard ? hardClip (x)
                                                                      : x;
                EXPECT_EQ (block[i], expected) << "mode " << (int) mode << ", x " << x;
            }
        }
    }
} // namespace
} // namespace corvalune
