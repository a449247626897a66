#include "ProcessorTestSupport.h"
#include "UserFolderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace testsupport;

namespace
{
constexpr double rate = 48000.0;

juce::File factoryFolder()
{
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("presets");
}

juce::Array<juce::File> factoryFiles()
{
    auto files = factoryFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();
    return files;
}

void installFactoryPresets()
{
    corvalune::ensureUserFolders();
    for (const auto& file : factoryFiles())
        file.copyFileTo (corvalune::presetFolder().getChildFile (file.getFileName()));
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

    const int frame = (int) (0.05 * rate);
    std::vector<double> levels;
    for (int start = 0; start + frame <= response.getNumSamples(); start += frame)
    {
        double energy = 0.0;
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
    const auto first = (size_t) (fromSeconds / 0.05);
    double n = 0, sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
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
    return slope < 0.0 ? -60.0 / slope : std::numeric_limits<double>::infinity();
}

class FactoryPresets : public testing::Test
{
protected:
    ScratchUserFolder user;
    void SetUp() override { installFactoryPresets(); }
};
} // namespace

TEST_F (FactoryPresets, BankIsWhatThePluginWritesAndCoversTheModes)
{
    const auto files = factoryFiles();
    ASSERT_GE (files.size(), 12);
    ASSERT_LE (files.size(), 16);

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

        ++shimmerModes[(int) corvalune::toRealValue (corvalune::shimmerIndex, valueOf (*processor, corvalune::shimmerIndex))];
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
        const auto levels = frameLevels (*processor, juce::jlimit (1.5, 8.0, 1.2 * setting));

        if (frozen)
        {
            // Held: the end is about as loud as half a second in.
            EXPECT_GT (levels.back(), levels[10] - 6.0);
            continue;
        }

        measured[name] = measuredDecaySeconds (levels, juce::jlimit (0.25, 2.0, 0.1 * setting));
        EXPECT_GT (measured[name], 0.6 * setting);
        EXPECT_LT (measured[name], 2.0 * setting);
    }

    EXPECT_GT (measured["Concert Hall"], 2.0 * measured["Drum Room"]);
    EXPECT_GT (measured["Cathedral"], measured["Concert Hall"]);
    EXPECT_GT (measured["Drum Room"], measured["Small Room"]);
}
