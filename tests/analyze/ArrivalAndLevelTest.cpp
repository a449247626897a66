/*
 * Tests ImpulseAnalysis::analyse on buffers whose answers are known in advance. The first kind is
 * a lone impulse placed a set number of samples late. The second is a delayed diffuse decay made
 * by SyntheticResponse. The third is a stereo tail whose right side mixes in a chosen share of the
 * left. Each parameter struct has a PrintTo overload so that a failing case shows a readable name
 * instead of raw bytes.
 */
#include "ImpulseAnalysis.h"
#include "SyntheticResponse.h"

#include <gtest/gtest.h>

namespace
{
struct PureDelay
{
    double sampleRate;
    int delaySamples;
    float gain;
};

void PrintTo (const PureDelay& delay, std::ostream* out)
{
    *out << delay.delaySamples << " samples at " << delay.sampleRate << " Hz";
}

class PureDelayTest : public testing::TestWithParam<PureDelay>
{
};

TEST_P (PureDelayTest, FirstArrivalIsTheDelayToTheSample)
{
    // The structured binding takes the three fields in declaration order, so the names must follow
    // PureDelay's field order.
    const auto [rate, delay, gain] = GetParam();
    // The buffer is the delay plus one second, so even a delay of 0 leaves a full second of
    // silence after the impulse.
    juce::AudioBuffer<float> response (2, delay + (int) rate);
    response.clear();
    response.setSample (0, delay, gain);
    // The right side is inverted, so the peak must come from the magnitude; the expected peak is
    // 20·log10(gain) whatever the sign.
    response.setSample (1, delay, -gain);
    // A quieter echo must not move the arrival.
    response.setSample (1, delay + 100, 0.5f * gain);

    const auto report = ImpulseAnalysis::analyse (response, rate);

    ASSERT_TRUE (report.firstArrivalMs.has_value());
    // The arrival is 1000·delay/rate milliseconds: 4410 samples at 44100 Hz give exactly 100 ms.
    EXPECT_NEAR (*report.firstArrivalMs, 1000.0 * delay / rate, 1.0e-9);
    EXPECT_NEAR (*report.peakDbfs, 20.0 * std::log10 (gain), 1.0e-4);

    // The energy is gain² on each side plus 0.25·gain² from the echo, 2.25·gain² in all, spread
    // over both channels' samples. At 48 kHz, no delay and gain 1, this is 2.25/96000, about −46.3
    // dBFS.
    const double meanSquare = 2.25 * gain * gain / (2.0 * response.getNumSamples());
    EXPECT_NEAR (*report.rmsDbfs, 10.0 * std::log10 (meanSquare), 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Delays, PureDelayTest, testing::Values (PureDelay { 48000.0, 0, 1.0f }, PureDelay { 48000.0, 1, 0.5f }, PureDelay { 44100.0, 4410, 0.25f }, PureDelay { 96000.0, 12345, 0.9f }));

TEST (FirstArrival, DelayedDiffuseResponseArrivesWithinAMillisecond)
{
    // 3000 samples at 48 kHz is 62.5 ms of delay before one white part with a T60 of 0.7 s; the
    // T30 tolerance of 0.035 is 5 % of 0.7.
    const SyntheticResponse response { 48000.0, 2.0, 2, 3000, { { 0.0, 0.7, 0.5f } } };
    const auto report = ImpulseAnalysis::analyse (response.make(), response.sampleRate);

    ASSERT_TRUE (report.firstArrivalMs.has_value());
    EXPECT_NEAR (*report.firstArrivalMs, 62.5, 1.0);
    EXPECT_NEAR (*report.broadband().t30, 0.7, 0.035);
}

struct TailSides
{
    const char* name;
    float rightFromLeft; // right = this * left + (1 - |this|) * independent noise
    int channels;
    std::optional<double> expected;
    double tolerance;
};

void PrintTo (const TailSides& sides, std::ostream* out)
{
    *out << sides.name;
}

class TailCorrelationTest : public testing::TestWithParam<TailSides>
{
};

TEST_P (TailCorrelationTest, MeasuresHowAlikeTheSidesAre)
{
    const auto& param = GetParam();
    SyntheticResponse response { 48000.0, 2.0, 2, 0, { { 0.0, 0.8, 0.5f } } };
    auto stereo = response.make();

    // Only channel 0 is copied; in the two-channel case channel 1 is cleared before the two
    // addFrom calls sum into it.
    juce::AudioBuffer<float> tail (param.channels, stereo.getNumSamples());
    tail.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    if (param.channels == 2)
    {
        tail.clear (1, 0, tail.getNumSamples());
        tail.addFrom (1, 0, stereo, 1, 0, stereo.getNumSamples(), 1.0f - std::abs (param.rightFromLeft));
        // At rightFromLeft 0.5, right = 0.5·R + 0.5·L with L and R independent and equally loud.
        // The covariance is 0.5 and the variances 1 and 0.5, which gives 0.5/√0.5 = √0.5, the
        // HalfShared expectation.
        tail.addFrom (1, 0, stereo, 0, 0, stereo.getNumSamples(), param.rightFromLeft);
    }

    const auto correlation = ImpulseAnalysis::analyse (tail, response.sampleRate).tailCorrelation;

    // A one-channel tail must give no correlation at all, not a value of zero.
    ASSERT_EQ (correlation.has_value(), param.expected.has_value());
    if (param.expected)
    {
        EXPECT_NEAR (*correlation, *param.expected, param.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P (Sides, TailCorrelationTest, testing::Values (TailSides { "Identical", 1.0f, 2, 1.0, 1.0e-6 }, TailSides { "Inverted", -1.0f, 2, -1.0, 1.0e-6 }, TailSides { "Independent", 0.0f, 2, 0.0, 0.03 }, TailSides { "HalfShared", 0.5f, 2, std::sqrt (0.5), 0.03 }, TailSides { "Mono", 0.0f, 1, std::nullopt, 0.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
