// Loads the built plug-in bundles through JUCE's own plug-in hosting, the way
// a host does, and checks what a host sees.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Bundle
{
    const char* formatName;
    const char* path;
};

// A VST3 bundle is named by its path; LV2 plug-ins by the URI that their
// bundle declares, found by scanning the folder that holds the bundle.
juce::StringArray identifiersIn (juce::AudioPluginFormat& format, const juce::String& bundlePath)
{
    if (format.getName() == "VST3")
        return { bundlePath };

    const juce::FileSearchPath folder (juce::File (bundlePath).getParentDirectory().getFullPathName());
    return format.searchPathsForPlugins (folder, false, false);
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::LV2PluginFormat>();
}

class HostedPlugin : public testing::TestWithParam<Bundle>
{
protected:
    void SetUp() override
    {
        format = makeFormat (GetParam().formatName);
        juce::OwnedArray<juce::PluginDescription> found;
        for (const auto& identifier : identifiersIn (*format, GetParam().path))
            format->findAllTypesForFile (found, identifier);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << GetParam().path;
        description = *found[0];

        juce::String error;
        instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    // Hosts list parameters in their own order (LV2 by symbol, with a bypass),
    // so tests find them by name.
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        return nullptr;
    }

    void setParameter (const juce::String& name, float value) const
    {
        auto* parameter = parameterNamed (name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

const char* const expectedNames[] = { "Dry", "Wet", "Decay", "Diffuse", "Early Size", "Late Size", "Low Cut", "High Cut", "Modulate",
                                      "Mod Rate", "Lows", "Highs", "Stages", "Shimmer", "Stereo", "Saturate", "Freeze" };
const char* const defaultTexts[] = { "Muted", "Muted", "50 ms", "0%", "0%", "0%", "20 Hz", "200 Hz", "0%",
                                     "0%", "-10.0 dB", "-10.0 dB", "1", "Off", "Disabled", "Off", "Disabled" };

juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return layout;
}
} // namespace

TEST_P (HostedPlugin, ShowsItsIdentity)
{
    EXPECT_EQ (description.name, "Corvalune");
    EXPECT_EQ (description.manufacturerName, "Larkspire Sound");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getName(), "Corvalune");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());

    if (juce::String (GetParam().formatName) == "VST3")
    {
        EXPECT_EQ (description.version, "1.1.6");
        EXPECT_EQ (description.category, "Fx|Reverb");
    }
}

// VST3 hosts ask the plug-in for a value's text; LV2 hosts show the number.
TEST_P (HostedPlugin, ShowsSeventeenParametersWithTheirDefaults)
{
    const bool isVst3 = juce::String (GetParam().formatName) == "VST3";

    for (int index = 0; index < 17; ++index)
    {
        auto* parameter = parameterNamed (expectedNames[index]);
        ASSERT_NE (parameter, nullptr) << expectedNames[index];
        EXPECT_EQ (parameter->getCurrentValueAsText(), isVst3 ? juce::String (defaultTexts[index]) : juce::String ("0")) << expectedNames[index];
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), 0.0f) << expectedNames[index];
    }
}

// VST3 hosts may offer a mono input; an LV2 plug-in has fixed stereo ports.
TEST_P (HostedPlugin, AcceptsMonoOrStereoIntoStereo)
{
    const bool isVst3 = juce::String (GetParam().formatName) == "VST3";
    EXPECT_EQ (instance->checkBusesLayoutSupported (layoutOf (1, 2)), isVst3);
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (2, 2)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (2, 1)));
}

TEST_P (HostedPlugin, ProcessesAudio)
{
    instance->prepareToPlay (48000.0, 512);
    setParameter ("Dry", 1.0f);
    setParameter ("Wet", 1.0f);
    setParameter ("Decay", 0.5f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (1);
    double energy = 0.0;

    for (int block = 0; block < 200; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, block < 20 ? random.nextFloat() - 0.5f : 0.0f);

        instance->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
                if (block >= 40)
                    energy += buffer.getSample (c, i) * buffer.getSample (c, i);
            }
    }

    instance->releaseResources();
    EXPECT_GT (energy, 0.0) << "no reverb tail after the input stopped";
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedPlugin,
                          testing::Values (Bundle { "VST3", CORVALUNE_VST3_BUNDLE }, Bundle { "LV2", CORVALUNE_LV2_BUNDLE }),
                          [] (const auto& info) { return std::string (info.param.formatName); });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
