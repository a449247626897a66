/*
 * Checks the factory preset bank from several sides. Each file loads by name and saves back byte
 * for byte, and the bank covers set Shimmer modes and the Freeze, Stereo and Saturate switches.
 * Every preset must render finite, audible and bounded audio, its measured decay must follow its
 * Decay setting, and its late tail and pink-noise loudness must meet set limits. The helpers
 * render at 48 kHz with Dry muted: frameLevels and measuredDecaySeconds turn an impulse response
 * into 50 ms frame energies and a fitted line, while wetOutput, impulse and pinkNoise feed the
 * separate impulse and loudness analyses.
 */
#include "ImpulseAnalysis.h"
#include "Loudness.h"
#include "PinkNoise.h"
#include "ProcessorTestSupport.h"
#include "ReportText.h"
#include "UserFolderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace testsupport;

namespace
{
constexpr double rate = 48000.0;

juce::File factoryFolder()
{
    return juce::File (CORVALUNE_PRESET_FOLDER);
}

juce::Array<juce::File> factoryFiles()
{
    // Searches only the folder itself for XML files; sorting fixes the file order, so traces and
    // failures come out the same on every run.
    auto files = factoryFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();
    return files;
}

float valueOf (TidewellAudioProcessor& processor, int index)
{
    return processor.getNormalisedValue (index);
}

double secondsOfDecay (TidewellAudioProcessor& processor)
{
    return corvalune::toRealValue (corvalune::decayIndex, valueOf (processor, corvalune::decayIndex));
}

double decibels (double energy)
{
    // Power to dB; the 1e-30 floor puts a silent frame at about -300 dB instead of taking the log
    // of zero.
    return 10.0 * std::log10 (energy + 1.0e-30);
}

// The energy of each 50 ms frame of the wet impulse response, in dB.
std::vector<double> frameLevels (TidewellAudioProcessor& processor, double seconds)
{
    setParameter (processor, corvalune::dryIndex, 0.0f);
    prepare (processor, 2, rate);

    juce::AudioBuffer<float> response (2, (int) (seconds * rate));
    response.clear();
    response.setSample (0, 0, 1.0f);
    response.setSample (1, 0, 1.0f);
    processInBlocks (processor, response, 512);

    // The frame is 2400 samples at 48 kHz, and a part shorter than a frame at the end is dropped:
    // 2.43 s (116640 samples) gives 48 frames with 1440 samples left over.
    const int frame = (int) (0.05 * rate);
    std::vector<double> levels;
    for (int start = 0; start + frame <= response.getNumSamples(); start += frame)
    {
        double energy = 0.0;
        // The energy sums both channels, so each level is for the stereo pair.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = start; i < start + frame; ++i)
                energy += (double) response.getSample (channel, i) * response.getSample (channel, i);
        levels.push_back (decibels (energy));
    }
    return levels;
}

// Reverberation time from a straight line fitted to the frame levels, from
// the given time (past the build-up) until they fall 40 dB or the render ends.
double measuredDecaySeconds (const std::vector<double>& levels, double fromSeconds)
{
    // The division truncates, so a start time between frame times falls back to the earlier frame;
    // frame i is taken to sit at 0.05 i seconds.
    const auto first = (size_t) (fromSeconds / 0.05);
    double n = 0, sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
    // The window ends at the first frame 40 dB below the starting frame, or at the last frame, so
    // a low floor late in a long render stays out of the fit.
    for (size_t i = first; i < levels.size() && levels[i] > levels[first] - 40.0; ++i)
    {
        const double t = 0.05 * (double) i;
        n += 1;
        sumT += t;
        sumL += levels[i];
        sumTT += t * t;
        sumTL += t * levels[i];
    }

    const double slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT);
    // The least-squares slope is in dB per second, and -60 over it is the time to fall 60 dB: -30
    // dB/s gives 2 s. A flat or rising fit reports infinity, which fails any upper bound.
    return slope < 0.0 ? -60.0 / slope : std::numeric_limits<double>::infinity();
}

// The preset's wet output, dry muted, for the given input at 48 kHz.
juce::AudioBuffer<float> wetOutput (const juce::String& name, juce::AudioBuffer<float> input)
{
    // Each call makes a fresh processor, so the impulse and pink-noise renders of one preset share
    // no state.
    auto processor = makeProcessor();
    EXPECT_TRUE (processor->loadPreset (name));
    setParameter (*processor, corvalune::dryIndex, 0.0f);
    prepare (*processor, 2, rate);
    processInBlocks (*processor, input, 512);
    // The input is taken by value and processed in place, so the buffer returned is the wet
    // output.
    return input;
}

juce::AudioBuffer<float> impulse (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    return buffer;
}

// The analysis tool's pink noise, alike in both channels (a centred source).
juce::AudioBuffer<float> pinkNoise()
{
    const auto noise = PinkNoise::make ((int) (PinkNoise::defaultSeconds * rate));
    juce::AudioBuffer<float> buffer (2, (int) noise.size());
    for (int channel = 0; channel < 2; ++channel)
        buffer.copyFrom (channel, 0, noise.data(), (int) noise.size());
    return buffer;
}

class FactoryPresets : public testing::Test
{
protected:
    // A new user, whose preset folder the plug-in makes and fills.
    ScratchUserFolder user { ScratchUserFolder::Start::nothing };
    void SetUp() override { corvalune::ensureUserFolders(); }
};
} // namespace

TEST_F (FactoryPresets, BankIsWhatThePluginWritesAndCoversTheModes)
{
    const auto files = factoryFiles();
    ASSERT_GE (files.size(), 14);
    ASSERT_LE (files.size(), 20);

    std::map<int, int> shimmerModes;
    bool frozen = false, stereo = false, saturated = false;

    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();
        SCOPED_TRACE (name.toStdString());

        auto processor = makeProcessor();
        ASSERT_TRUE (processor->loadPreset (name));
        EXPECT_EQ (processor->getProgramName (0), name);

        // Saved again by the plug-in, the file comes back byte for byte.
        const auto copy = user.root.getChildFile ("copy.xml");
        ASSERT_TRUE (processor->writePresetFile (copy));
        EXPECT_TRUE (copy.hasIdenticalContentTo (file));

        // Counts presets per Shimmer mode by the truncated real value; modes 1, 2 and 5 must each
        // appear at least once.
        ++shimmerModes[(int) corvalune::toRealValue (corvalune::shimmerIndex, valueOf (*processor, corvalune::shimmerIndex))];
        // Freeze and Stereo count as on above 0.5, Saturate for any value above zero; each switch
        // needs only one preset, not the same one.
        frozen = frozen || valueOf (*processor, corvalune::freezeIndex) > 0.5f;
        stereo = stereo || valueOf (*processor, corvalune::stereoIndex) > 0.5f;
        saturated = saturated || valueOf (*processor, corvalune::saturateIndex) > 0.0f;
    }

    EXPECT_GT (shimmerModes[1], 0) << "Up";
    EXPECT_GT (shimmerModes[2], 0) << "Down";
    EXPECT_GT (shimmerModes[5], 0) << "+ U/D";
    EXPECT_TRUE (frozen && stereo && saturated);
}

TEST_F (FactoryPresets, NewProcessorStartsAsBasicReverb)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getProgramName (0), "Basic Reverb");
    EXPECT_EQ (valueOf (*processor, corvalune::dryIndex), 1.0f);
    EXPECT_GT (valueOf (*processor, corvalune::wetIndex), 0.5f);
    EXPECT_NEAR (secondsOfDecay (*processor), 2.0, 1.0);
}

TEST_F (FactoryPresets, EachRendersBoundedAudibleAudioFromNoise)
{
    for (const auto& name : corvalune::listPresets())
    {
        SCOPED_TRACE (name.toStdString());
        auto processor = makeProcessor();
        ASSERT_TRUE (processor->loadPreset (name));
        setParameter (*processor, corvalune::dryIndex, 0.0f);
        prepare (*processor, 2, rate);

        auto buffer = noise (2, (int) (2.0 * rate), 7);
        buffer.applyGain (0.5f);
        processInBlocks (*processor, buffer, 512);

        const int n = buffer.getNumSamples();
        bool finite = true;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (buffer.getSample (channel, i));

        EXPECT_TRUE (finite);
        // The peak must stay below 4, about +12 dBFS.
        EXPECT_LT (buffer.getMagnitude (0, n), 4.0f);
        const auto lastSecond = (int) rate;
        for (int channel = 0; channel < 2; ++channel)
        {
            const float rms = buffer.getRMSLevel (channel, n - lastSecond, lastSecond);
            EXPECT_GT (juce::Decibels::gainToDecibels (rms), -45.0f) << "channel " << channel;
            EXPECT_LT (juce::Decibels::gainToDecibels (rms), 0.0f) << "channel " << channel;
        }
    }
}

TEST_F (FactoryPresets, MeasuredDecayFollowsTheDecaySetting)
{
    std::map<juce::String, double> measured;

    for (const auto& name : corvalune::listPresets())
    {
        SCOPED_TRACE (name.toStdString());
        auto processor = makeProcessor();
        ASSERT_TRUE (processor->loadPreset (name));
        const double setting = secondsOfDecay (*processor);
        const bool frozen = valueOf (*processor, corvalune::freezeIndex) > 0.5f;
        // The render lasts 1.2 times the setting, held to 1.5–8 s: a 2 s Decay renders 2.4 s, and
        // a 10 s Decay renders 8 s.
        const auto levels = frameLevels (*processor, juce::jlimit (1.5, 8.0, 1.2 * setting));

        // A frozen preset has no decay to fit and is left out of measured; its last frame is
        // checked against the frame starting at 0.5 s, at index 10.
        if (frozen)
        {
            // Held: the end is about as loud as half a second in.
            EXPECT_GT (levels.back(), levels[10] - 6.0);
            continue;
        }

        // The fit starts at a tenth of the setting, held to 0.25–2 s, to skip the build-up. For a
        // 2 s Decay it starts at 0.25 s, and the result must lie between 1.2 s and 4 s.
        measured[name] = measuredDecaySeconds (levels, juce::jlimit (0.25, 2.0, 0.1 * setting));
        EXPECT_GT (measured[name], 0.6 * setting);
        EXPECT_LT (measured[name], 2.0 * setting);
    }

    EXPECT_GT (measured["Concert Hall"], 2.0 * measured["Drum Room"]);
    EXPECT_GT (measured["Cathedral"], measured["Concert Hall"]);
    EXPECT_GT (measured["Drum Room"], measured["Small Room"]);
}

// What the bank is voiced to: late tails that sound like noise rather than
// ring (flatness of the tail 0.5 to 2 s after the first arrival, and its
// strongest narrow peak), and wet levels that do not jump when the preset on
// a send changes (the settled loudness of pink noise through each preset
// within 2 LU of the bank's median). No preset is exempt.
TEST_F (FactoryPresets, LateTailsAreFlatAndWetLevelsMatched)
{
    constexpr double leastFlatness = 0.35, highestPeakDb = 18.0, loudnessSpreadLu = 2.0;
    std::map<juce::String, double> loudness;

    for (const auto& name : corvalune::listPresets())
    {
        SCOPED_TRACE (name.toStdString());

        // An impulse of 2.8 s (134400 samples), rendered through the preset with Dry muted.
        const auto report = ImpulseAnalysis::analyse (wetOutput (name, impulse (2.8)), rate);
        ASSERT_TRUE (report.tail.has_value());
        EXPECT_GE (report.tail->flatness, leastFlatness);
        ASSERT_FALSE (report.tail->peaks.empty());
        EXPECT_LE (report.tail->peaks.front().heightDb, highestPeakDb) << ReportText::peakText (report.tail->peaks.front());

        const auto level = Loudness::measure (wetOutput (name, pinkNoise()), rate, false).settledLufs;
        ASSERT_TRUE (level.has_value());
        loudness[name] = *level;
    }

    std::vector<double> levels;
    for (const auto& [name, level] : loudness)
        levels.push_back (level);
    // Sorts by level, not by preset name as the map orders them.
    std::sort (levels.begin(), levels.end());
    const size_t middle = levels.size() / 2;
    // An odd count takes the middle level, and an even count averages the two middle ones: with 16
    // presets, sorted indexes 7 and 8.
    const double median = levels.size() % 2 ? levels[middle] : 0.5 * (levels[middle - 1] + levels[middle]);

    for (const auto& [name, level] : loudness)
        EXPECT_NEAR (level, median, loudnessSpreadLu) << name << " against the median " << median << " LUFS";
}

TEST_F (FactoryPresets, DualMonoHallKeepsEachSideToItself)
{
    // Its name says what Stereo does: a hard-left source leaves the right
    // side silent.
    auto input = impulse (1.0);
    input.clear (1, 0, input.getNumSamples());
    const auto output = wetOutput ("Dual Mono Hall", input);
    EXPECT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 1.0e-3f);
    // The check is for exactly zero, so any leak into the right side, however small, fails.
    EXPECT_EQ (output.getMagnitude (1, 0, output.getNumSamples()), 0.0f);
}
