#include "ImpulseAnalysis.h"
#include "ReportText.h"
#include "TailColoration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

double fade (int sample, double t60)
{
    return std::pow (10.0, -3.0 * sample / (t60 * rate));
}

// Stereo Gaussian noise of the given RMS, fading with t60 (0: steady), after
// a one-pole low-pass at cornerHz (0: white).
juce::AudioBuffer<float> noise (double seconds, float rms, double t60, double cornerHz = 0.0, int seed = 5)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    juce::Random random (seed);
    const double pole = cornerHz > 0.0 ? std::exp (-2.0 * pi * cornerHz / rate) : 0.0;

    for (int channel = 0; channel < 2; ++channel)
    {
        double state = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double u1 = 1.0 - random.nextDouble(), u2 = random.nextDouble();
            const double white = std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * pi * u2);
            state = (1.0 - pole) * white + pole * state;
            const double scale = cornerHz > 0.0 ? std::sqrt ((1.0 + pole) / (1.0 - pole)) : 1.0;
            buffer.setSample (channel, i, (float) (rms * scale * state * (t60 > 0.0 ? fade (i, t60) : 1.0)));
        }
    }
    return buffer;
}

// Adds a sine of the given amplitude fading with t60, its phase per channel.
void addSine (juce::AudioBuffer<float>& buffer, double hz, float amplitude, double t60, double phase)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.addSample (channel, i, (float) (amplitude * fade (i, t60) * std::sin (2.0 * pi * hz * i / rate + phase * (channel + 1))));
}

// The tail of a response that starts at sample 0: 0.5 s to 2 s.
std::optional<TailColorationReport> tailOf (const juce::AudioBuffer<float>& response)
{
    return TailColoration::measure (response, rate, (int) (0.5 * rate), (int) (2.0 * rate));
}
} // namespace

TEST (TailColoration, NoiseIsFlatWhateverItsToneColour)
{
    // A dark tail is not a coloured one: only the fine structure counts.
    for (const double corner : { 0.0, 800.0 })
    {
        SCOPED_TRACE (corner);
        const auto tail = tailOf (noise (2.5, 0.1f, 1.5, corner));
        ASSERT_TRUE (tail.has_value());
        EXPECT_GT (tail->flatness, 0.5);
        EXPECT_LT (tail->flatness, 0.65);
        ASSERT_EQ (tail->peaks.size(), (size_t) TailColoration::numPeaks);
        EXPECT_LT (tail->peaks.front().heightDb, 9.0);
    }
}

TEST (TailColoration, DecayingSineIsOnePeakAtItsFrequency)
{
    auto response = noise (2.5, 0.001f, 1.5);
    addSine (response, 1234.5, 0.1f, 3.0, 0.7);

    const auto tail = tailOf (response);
    ASSERT_TRUE (tail.has_value());
    const auto& strongest = tail->peaks.front();
    EXPECT_NEAR (strongest.frequencyHz, 1234.5, 1.0);
    EXPECT_GT (strongest.heightDb, 40.0);
    EXPECT_LT (tail->peaks[1].heightDb, 12.0);
    EXPECT_TRUE (ReportText::peakText (strongest).endsWith ("at 1.23 kHz")) << ReportText::peakText (strongest);
}

TEST (TailColoration, RingingModesAreNotFlat)
{
    // A mode every 83 Hz, each ringing far longer than the faint noise
    // under it: the metallic tail of a small, unmodulated loop.
    auto response = noise (2.5, 0.0005f, 1.0);
    juce::Random random (11);
    for (double hz = 100.0; hz < 10000.0; hz += 83.0)
        addSine (response, hz, 0.01f, 4.0, 2.0 * pi * random.nextDouble());

    const auto tail = tailOf (response);
    ASSERT_TRUE (tail.has_value());
    EXPECT_LT (tail->flatness, 0.15);
    EXPECT_GT (tail->peaks.front().heightDb, 18.0);
}

TEST (TailColoration, MeasuredFromHalfASecondAfterTheFirstArrivalWhileThereIsTail)
{
    // 0.3 s of silence: the tail runs from 0.8 s to where the decay meets
    // the end at 1.5 s, less than the two seconds asked for but more than a
    // frame.
    auto response = noise (1.5, 0.1f, 2.0);
    response.clear (0, 0, (int) (0.3 * rate));
    response.clear (1, 0, (int) (0.3 * rate));
    response.setSample (0, (int) (0.3 * rate), 1.0f);

    const auto report = ImpulseAnalysis::analyse (response, rate);
    ASSERT_TRUE (report.tail.has_value());
    EXPECT_NEAR (report.tail->beginSeconds, 0.8, 1.0e-3);
    EXPECT_GT (report.tail->endSeconds, 1.3);
    EXPECT_LE (report.tail->endSeconds, 1.5);

    // Too short for one frame after half a second: no tail.
    response.setSize (2, (int) (0.9 * rate), true);
    EXPECT_FALSE (ImpulseAnalysis::analyse (response, rate).tail.has_value());
    EXPECT_TRUE (ReportText::format (ImpulseAnalysis::analyse (response, rate), "short.wav").contains ("tail flatness   n/a"));
}
