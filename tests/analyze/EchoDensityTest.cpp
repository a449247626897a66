#include "EchoDensity.h"
#include "ImpulseAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;

float gaussian (juce::Random& random)
{
    const double u1 = 1.0 - random.nextDouble(), u2 = random.nextDouble();
    return (float) (std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * juce::MathConstants<double>::pi * u2));
}

// Stereo, half a second: clicks of 1 every clickSpacing samples before
// noiseFrom, Gaussian noise of RMS 0.1 from there on.
juce::AudioBuffer<float> clicksThenNoise (int clickSpacing, int noiseFrom)
{
    juce::AudioBuffer<float> buffer (2, (int) (0.5 * rate));
    buffer.clear();
    juce::Random random (3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, i >= noiseFrom ? 0.1f * gaussian (random) : (i % clickSpacing == 0 ? 1.0f : 0.0f));
    return buffer;
}

struct KnownDensity
{
    const char* name;
    juce::AudioBuffer<float> response;
    std::optional<double> reachSeconds; // when the density reaches 0.9
    double lowest, highest;             // the profile's range once a window is full
};

void PrintTo (const KnownDensity& known, std::ostream* out)
{
    *out << known.name;
}

class KnownDensityTest : public testing::TestWithParam<KnownDensity>
{
};

TEST_P (KnownDensityTest, ProfileAndTimeToDiffuse)
{
    const auto& param = GetParam();
    const auto report = ImpulseAnalysis::analyse (param.response, rate);
    const auto& echo = report.echoDensity;

    ASSERT_EQ (echo.profile.size(), 301u);
    if (param.reachSeconds)
    {
        ASSERT_TRUE (echo.reachSeconds.has_value());
        EXPECT_NEAR (*echo.reachSeconds, *param.reachSeconds, 0.012);
    }
    else
    {
        EXPECT_FALSE (echo.reachSeconds.has_value()) << *echo.reachSeconds;
    }

    const auto full = echo.profile.begin() + 10;
    EXPECT_GE (*std::min_element (full, echo.profile.end()), param.lowest);
    EXPECT_LE (*std::max_element (full, echo.profile.end()), param.highest);
}

// Noise is diffuse from the start; a click every 5 ms stays sparse (one
// sample in 240 stands out, a density near 0.013); clicks turning into noise
// at 150 ms become diffuse once the window holds mostly noise.
INSTANTIATE_TEST_SUITE_P (Synthetic, KnownDensityTest, testing::Values (KnownDensity { "GaussianNoise", clicksThenNoise (1, 0), 0.0, 0.85, 1.15 }, KnownDensity { "SparseClicks", clicksThenNoise (240, 1 << 30), std::nullopt, 0.0, 0.05 }, KnownDensity { "ClicksIntoNoise", clicksThenNoise (240, (int) (0.15 * rate)), 0.15, 0.0, 1.15 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (EchoDensity, MeasuredFromTheFirstArrivalAndStopsAtTheEnd)
{
    // Silence, then 100 ms of noise: the profile starts at the noise and
    // ends with the response.
    auto response = clicksThenNoise (1, 0);
    response.clear (0, 12000);
    response.setSize (2, 12000 + 4800, true);

    const auto echo = EchoDensity::measure (response, rate, 12000);
    EXPECT_EQ (echo.profile.size(), 100u);
    ASSERT_TRUE (echo.reachSeconds.has_value());
    EXPECT_LT (*echo.reachSeconds, 0.01);
}
} // namespace
