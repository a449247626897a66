#include "Saturation.h"

#include <cmath>

namespace corvalune
{
namespace
{
    // Beyond this magnitude the curve is exactly +-1 in single precision, and a
    // little further out its fifth powers overflow into inf / inf. Answering
    // the limit directly keeps huge samples from turning into NaN.
    constexpr float softLimitFrom = 1.0e4f;

    constexpr float hardLimit = 2.0f;
} // namespace

float softSaturate (float x) noexcept
{
    const float a = std::abs (x);

    if (a >= softLimitFrom)
        return std::copysign (1.0f, x);

    const float x2 = x * x;
    const float x3 = x2 * x;
    const float x4 = x3 * x;
    const float x5 = x4 * x;

    const float numerator = 0.25f * x5 + a * x3 + 0.46247387f * x * a + 0.5f * x;
    const float denominator = 0.25f * a * x4 + x4 + 0.46247387f * x2 + 0.42394763f * a + 0.5f;

    return numerator / denominator;
}

float hardClip (float x) noexcept
{
    if (x < -hardLimit)
        return -hardLimit;

    return std::fmin (x, hardLimit);
}

void saturateBlock (SaturationMode mode, float* block, int32_t numSamples) noexcept
{
    switch (mode)
    {
        case SaturationMode::soft:
            for (int32_t i = 0; i < numSamples; ++i)
                block[i] = softSaturate (block[i]);
            break;

        case SaturationMode::hard:
            for (int32_t i = 0; i < numSamples; ++i)
                block[i] = hardClip (block[i]);
            break;

        case SaturationMode::off:
        default:
            break;
    }
}
} // namespace corvalune
