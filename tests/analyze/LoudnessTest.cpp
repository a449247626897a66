/*
 * Tests Loudness and PinkNoise with signals whose answers are known. The Loudness checks use
 * stereo sines of set peak levels and cover integrated loudness with its gates, the settled level
 * of the last three seconds, and the true peak between samples. PinkNoise must be repeatable, sit
 * at its fixed RMS and give equal energy per octave, as measured with OctaveBandFilter. Its
 * throughResponse must equal the noise convolved with a given response.
 */
#include "Loudness.h"
#include "OctaveBandFilter.h"
#include "PinkNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Sections of a stereo sine, each (seconds, peak level in dBFS), both
// channels alike.
juce::AudioBuffer<float> sine (double rate, double hz, std::vector<std::pair<double, double>> sections, double phase = 0.0)
{
    // Each section is cut to a whole number of samples, so the buffer's length is the sum of those
    // truncated counts.
    int total = 0;
    for (const auto& section : sections)
        total += (int) (section.first * rate);

    juce::AudioBuffer<float> buffer (2, total);
    // The index i carries on from one section to the next, so the sine's phase runs on without a
    // jump at level changes.
    int i = 0;
    for (const auto& [seconds, dbfs] : sections)
        for (const int end = i + (int) (seconds * rate); i < end; ++i)
        {
            // A peak in dBFS becomes an amplitude through 10^(dB/20); −23 dBFS gives about 0.0708.
            const auto value = (float) (std::pow (10.0, dbfs / 20.0) * std::sin (2.0 * pi * hz * i / rate + phase));
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
    return buffer;
}

struct KnownLoudness
{
    const char* name;
    double rate;
    std::vector<std::pair<double, double>> sections;
    double lufs;
};

void PrintTo (const KnownLoudness& known, std::ostream* out)
{
    *out << known.name;
}

class KnownLoudnessTest : public testing::TestWithParam<KnownLoudness>
{
};

TEST_P (KnownLoudnessTest, IntegratedWithinATenthOfALoudnessUnit)
{
    const auto& param = GetParam();
    // All cases use a 997 Hz tone; only the rate and the sections vary.
    const auto lufs = Loudness::integratedLufs (sine (param.rate, 997.0, param.sections), param.rate);
    ASSERT_TRUE (lufs.has_value());
    EXPECT_NEAR (*lufs, param.lufs, 0.1);
}

// A stereo 997 Hz sine at -23 dBFS reads -23 LUFS at any rate; quiet parts
// 13 dB down fall to the relative gate, silence to the absolute gate.
INSTANTIATE_TEST_SUITE_P (Sines, KnownLoudnessTest, testing::Values (KnownLoudness { "Steady48k", 48000.0, { { 20.0, -23.0 } }, -23.0 }, KnownLoudness { "Steady44k1", 44100.0, { { 20.0, -23.0 } }, -23.0 }, KnownLoudness { "Steady96kLouder", 96000.0, { { 10.0, -10.0 } }, -10.0 }, KnownLoudness { "RelativeGate", 48000.0, { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0 }, KnownLoudness { "AbsoluteGate", 48000.0, { { 5.0, -300.0 }, { 20.0, -30.0 }, { 5.0, -300.0 } }, -30.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Loudness, SilenceAndShortSignalsHaveNoLoudness)
{
    // Two seconds of silence give neither a loudness nor a true peak.
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    EXPECT_FALSE (Loudness::integratedLufs (silence, 48000.0).has_value());
    EXPECT_FALSE (Loudness::truePeakDb (silence, 48000.0).has_value());
    // A loud sine only 0.3 s long still yields no loudness, so too short a signal is refused
    // rather than measured.
    EXPECT_FALSE (Loudness::integratedLufs (sine (48000.0, 997.0, { { 0.3, -10.0 } }), 48000.0).has_value());
}

TEST (Loudness, SettledLevelIsTheLastThreeSeconds)
{
    // A swell: the whole reads between the two levels, the settled level
    // only the end.
    const auto report = Loudness::measure (sine (48000.0, 997.0, { { 7.0, -33.0 }, { 3.0, -20.0 } }), 48000.0, false);
    // The settled level looks only at the final 3 s, which are all at −20 dBFS.
    EXPECT_NEAR (*report.settledLufs, -20.0, 0.1);
    // The 7 s at −33 dBFS weigh 0.7·10^−1.3 ≈ 0.035 against 0.3 for the loud part. 10·log10(0.335)
    // ≈ −4.75 gives about −24.75 LUFS, and the quiet part, 8.25 LU under that, clears the relative
    // gate.
    EXPECT_NEAR (*report.integratedLufs, -20.0 + 10.0 * std::log10 (0.3 + 0.7 * std::pow (10.0, -1.3)), 0.2);
    // The true peak is the sine's peak, −20 dB, since the swell ends at that level.
    EXPECT_NEAR (*report.truePeakDbtp, -20.0, 0.05);
}

TEST (Loudness, TruePeakFindsThePeakBetweenSamples)
{
    // A quarter of the rate, 45 degrees off: every sample is 3 dB below the
    // sine's peak.
    const auto between = sine (48000.0, 12000.0, { { 1.0, -6.0 } }, 0.25 * pi);
    // At a quarter of the rate with a 45° offset, every sample lies at ±sin 45° of the peak. That
    // is 3.01 dB under −6 dBFS, so the sample peak reads −9.01.
    EXPECT_NEAR (20.0 * std::log10 (between.getMagnitude (0, between.getNumSamples())), -9.01, 0.01);
    // The true peak must recover the −6 dB peak that lies between the samples.
    EXPECT_NEAR (*Loudness::truePeakDb (between, 48000.0), -6.0, 0.2);

    EXPECT_NEAR (*Loudness::truePeakDb (sine (44100.0, 997.0, { { 1.0, 0.0 } }), 44100.0), 0.0, 0.05);
}

TEST (PinkNoise, FixedAtMinusTwentyDbfsWithEqualEnergyPerOctave)
{
    const double rate = 48000.0;
    const auto noise = PinkNoise::make ((int) (10.0 * rate));
    // Two calls with the same length must give identical samples.
    EXPECT_EQ (noise, PinkNoise::make ((int) (10.0 * rate)));

    double sumOfSquares = 0.0;
    for (const float value : noise)
        sumOfSquares += (double) value * value;
    // The mean square of all samples, in dB, must match PinkNoise::rmsDbfs to a thousandth of a
    // dB.
    EXPECT_NEAR (10.0 * std::log10 (sumOfSquares / (double) noise.size()), PinkNoise::rmsDbfs, 1.0e-3);

    std::vector<double> octaves;
    // The centres are two octaves apart, from 125 Hz to 8 kHz, so the bands do not overlap.
    for (const double centre : { 125.0, 500.0, 2000.0, 8000.0 })
    {
        std::vector<double> energy (noise.size(), 0.0);
        // addEnergy writes the band's energy per sample into the vector, and the vector's sum is
        // the band's total energy.
        OctaveBandFilter (centre, rate).addEnergy (noise.data(), (int) noise.size(), energy);
        octaves.push_back (10.0 * std::log10 (std::accumulate (energy.begin(), energy.end(), 0.0)));
    }
    for (const double octave : octaves)
        EXPECT_NEAR (octave, octaves.front(), 1.0);
}

TEST (PinkNoise, ThroughAResponseIsTheConvolution)
{
    const double rate = 48000.0;
    const int length = (int) (PinkNoise::defaultSeconds * rate);
    const auto noise = PinkNoise::make (length);

    // Left: the noise itself; right: half as loud, 1000 samples later.
    juce::AudioBuffer<float> response (2, 3 * length / 2);
    response.clear();
    response.setSample (0, 0, 1.0f);
    response.setSample (1, 1000, 0.5f);

    const auto output = PinkNoise::throughResponse (response, rate);
    // The output has exactly as many samples as the noise, however long the response is.
    ASSERT_EQ (output.getNumSamples(), length);
    float worst = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        worst = std::max (worst, std::abs (output.getSample (0, i) - noise[(size_t) i]));
        // The right side must be the noise halved and shifted 1000 samples, with silence before
        // that point.
        worst = std::max (worst, std::abs (output.getSample (1, i) - (i >= 1000 ? 0.5f * noise[(size_t) i - 1000] : 0.0f)));
    }
    EXPECT_LT (worst, 1.0e-4f);
}
} // namespace
