// Loads the built plug-in bundles through JUCE's own plug-in hosting, the way
// a host does, and checks what a host sees.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD
 #include "../DisplaySupport.h"
#endif

#include <atomic>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{
struct Bundle
{
    const char* formatName;
    const char* path;
};

// A VST3 bundle is named by its path. An LV2 plug-in is named by its URI,
// which other plug-ins installed on the machine never share; an installed
// copy of this one may, and main() makes sure that the build's bundle is the
// one that the URI finds.
juce::StringArray identifiersIn (juce::AudioPluginFormat& format, const juce::String& bundlePath)
{
#if JUCE_PLUGINHOST_LV2
    if (format.getName() == "LV2")
        return { CORVALUNE_LV2_URI };
#else
    juce::ignoreUnused (format);
#endif
    return { bundlePath };
}

#if JUCE_PLUGINHOST_LV2
// The LV2 bundle's plug-in, hosted and prepared at 48 kHz for blocks of 512.
std::unique_ptr<juce::AudioPluginInstance> preparedLv2Instance()
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    for (const auto& identifier : identifiersIn (format, CORVALUNE_LV2_BUNDLE))
        format.findAllTypesForFile (found, identifier);
    if (found.size() != 1)
        return nullptr;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (plugin != nullptr)
        plugin->prepareToPlay (48000.0, 512);
    return plugin;
}
#endif

// The framework hosts an LV2 editor through two X11 embeddings, one of them a
// window of its own on the desktop. An embedding answers a resize of its
// window with an asynchronous call into itself, which crashed the test (about
// one run in seven under load) when the editor was deleted before the call
// ran. So, as deletion would, the embedded windows are detached first, after
// which no new call can be queued; the calls already queued run; then the
// editor goes.
void closeEditor (juce::AudioProcessor& instance, std::unique_ptr<juce::AudioProcessorEditor> editor)
{
#if JUCE_LINUX || JUCE_BSD
    std::function<void (juce::Component&)> detach = [&detach] (juce::Component& component) {
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (&component))
            embedding->removeClient();
        for (auto* child : component.getChildren())
            detach (*child);
    };
    detach (*editor);
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        detach (*juce::Desktop::getInstance().getComponent (i));
#endif
    auto drained = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([drained] { *drained = true; });
    for (int attempt = 0; attempt < 5000 && ! *drained; ++attempt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    instance.editorBeingDeleted (editor.get());
    editor.reset();
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
#if JUCE_PLUGINHOST_LV2
    if (name == "LV2")
        return std::make_unique<juce::LV2PluginFormat>();
#endif
    jassert (name == "VST3");
    return std::make_unique<juce::VST3PluginFormat>();
}

// The VST3 bundle under test: the build's own, or the one that the
// environment variable CORVALUNE_HOSTED_VST3 names (an installed copy).
const char* hostedVst3Bundle = CORVALUNE_VST3_BUNDLE;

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
// A new instance is Basic Reverb, and so is a parameter reset to its default.
const float defaultValues[] = { 1.0f, 0.9f, 0.53f, 0.7f, 0.5f, 0.6001f, 0.15f, 0.75f, 0.3001f, 0.3501f, 0.9f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f };
const char* const defaultTexts[] = { "0.0 dB", "-3.0 dB", "2.32 sec", "70%", "50%", "60%", "88 Hz", "7573 Hz", "30%",
                                     "70%", "-1.0 dB", "-4.0 dB", "8", "Off", "Disabled", "Off", "Disabled" };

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
        EXPECT_EQ (description.version, CORVALUNE_PROJECT_VERSION);
        EXPECT_EQ (description.category, "Fx|Reverb");
    }
}

// VST3 hosts ask the plug-in for a value's text; LV2 hosts show the number.
// The instance starts with a preset, so each default is set before its text
// is read.
TEST_P (HostedPlugin, ShowsSeventeenParametersWithTheirDefaults)
{
    const bool isVst3 = juce::String (GetParam().formatName) == "VST3";

    for (int index = 0; index < 17; ++index)
    {
        auto* parameter = parameterNamed (expectedNames[index]);
        ASSERT_NE (parameter, nullptr) << expectedNames[index];
        EXPECT_NEAR (parameter->getDefaultValue(), defaultValues[index], 1.0e-6f) << expectedNames[index];
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        if (isVst3)
            EXPECT_EQ (parameter->getCurrentValueAsText(), defaultTexts[index]) << expectedNames[index];
        else
            EXPECT_NEAR (parameter->getCurrentValueAsText().getFloatValue(), defaultValues[index], 1.0e-6f) << expectedNames[index];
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

namespace
{
void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}

// The plug-in's own state document, found inside a host's state: the
// framework's LV2 host keeps the state block base64-encoded in its state text,
// its VST3 host as the component state in an XML document.
std::unique_ptr<juce::XmlElement> ownStateInside (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    juce::String encoded;
    const auto vst3State = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (vst3State != nullptr && vst3State->getChildByName ("IComponent") != nullptr)
        encoded = vst3State->getChildByName ("IComponent")->getAllSubText();
    else
        encoded = hostState.toString()
                      .fromFirstOccurrenceOf ("StateString>", false, false)
                      .fromFirstOccurrenceOf ("\"", false, false)
                      .upToFirstOccurrenceOf ("\"", false, false);

    // The block: magic number, text size, text; a VST3 wrapper adds its own data after it.
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (encoded) || block.getSize() < 8)
        return nullptr;
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (size < 0 || (size_t) size > block.getSize() - 8)
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, size));
}

juce::String presetNameInside (juce::AudioPluginInstance& plugin)
{
    const auto document = ownStateInside (plugin);
    if (document == nullptr || document->getChildByName ("PresetName") == nullptr)
        return "(no preset name)";

    return document->getChildByName ("PresetName")->getAllSubText();
}

// The parameter values in the plug-in's own state, by id.
juce::StringPairArray valuesInside (juce::AudioPluginInstance& plugin)
{
    juce::StringPairArray values;
    if (const auto document = ownStateInside (plugin))
        for (const auto* element : document->getChildWithTagNameIterator ("PARAM"))
            values.set (element->getStringAttribute ("id"), element->getStringAttribute ("value"));
    return values;
}

// Runs a stereo input through the plug-in in host blocks of 512 and compares
// every output sample with the expected one, to the bit.
testing::AssertionResult rendersExactly (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                         const juce::AudioBuffer<float>& expected)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        const int n = std::min (512, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, n);
        plugin.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                if (block.getSample (c, i) != expected.getSample (c, start + i))
                    return testing::AssertionFailure() << "channel " << c << ", sample " << start + i << ": " << block.getSample (c, i)
                                                       << " instead of " << expected.getSample (c, start + i);
    }
    return testing::AssertionSuccess();
}

const int hostBlockSizes[] = { 1, 7, 64, 511, 1024, 1025, 4096, 8192, 8193, 16384 };
} // namespace

TEST_P (HostedPlugin, StateRestoresIntoAFreshInstance)
{
    instance->prepareToPlay (48000.0, 512);
    const float values[] = { 1.0f, 0.8f, 0.6f, 0.3f, 0.7f, 0.4f, 0.2f, 0.9f, 0.5f, 0.25f, 0.6f, 0.4f, 0.75f, 0.5f, 1.0f, 0.5f, 0.0f };
    for (int index = 0; index < 17; ++index)
        setParameter (expectedNames[index], values[index]);

    // An LV2 host hands parameter changes to the plug-in while it runs, and
    // takes the plug-in's reports in on its message thread.
    juce::MidiBuffer midi;
    const auto runOnce = [&midi] (juce::AudioPluginInstance& plugin) {
        juce::AudioBuffer<float> buffer (2, 64);
        fillNoise (buffer, 7);
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };
    runOnce (*instance);

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    const auto restoredInstance = [&] {
        juce::String error;
        auto fresh = format->createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (fresh, nullptr) << error;
        fresh->prepareToPlay (48000.0, 512);
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        runOnce (*fresh);
        return fresh;
    };

    auto first = restoredInstance();
    auto second = restoredInstance();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // The values as the plug-in holds them. A VST3 host shows them too; the
    // framework's LV2 host shows only the values that the plug-in changes, so
    // one that the starting preset already held keeps the host's default there.
    const bool isLv2 = juce::String (GetParam().formatName) == "LV2";
    const auto saved = valuesInside (*instance);
    const auto restoredValues = valuesInside (*first);
    ASSERT_EQ (saved.size(), 17);
    for (const auto& id : saved.getAllKeys())
        EXPECT_NEAR (restoredValues[id].getFloatValue(), saved[id].getFloatValue(), 1.0e-4f) << id;

    for (int index = 0; index < 17 && ! isLv2; ++index)
    {
        juce::AudioProcessorParameter* restored = nullptr;
        for (auto* parameter : first->getParameters())
            if (parameter->getName (64) == expectedNames[index])
                restored = parameter;
        ASSERT_NE (restored, nullptr);
        EXPECT_NEAR (restored->getValue(), parameterNamed (expectedNames[index])->getValue(), 1.0e-4f) << expectedNames[index];
    }
    EXPECT_EQ (presetNameInside (*first), presetNameInside (*instance));

    // Restored from the same block, two instances render the same from then on.
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        fillNoise (a, 10 + block);
        fillNoise (b, 10 + block);
        first->processBlock (a, midi);
        second->processBlock (b, midi);
        ASSERT_TRUE (sameAudio (a, b)) << "block " << block;
    }
}

// Every test runs in a new user's empty home: the plug-in's first instance
// there made the preset folder, filled it with the factory bank, and opened
// with "Basic Reverb", however it was installed.
TEST_P (HostedPlugin, ANewUserGetsTheFactoryBankAndBasicReverb)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Larkspire Sound")
                            .getChildFile ("Corvalune")
                            .getChildFile ("Presets");
    const auto bank = juce::File (CORVALUNE_PRESET_FOLDER).findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_FALSE (bank.isEmpty());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), bank.size()) << folder.getFullPathName();
    for (const auto& preset : bank)
        EXPECT_TRUE (folder.getChildFile (preset.getFileName()).hasIdenticalContentTo (preset)) << preset.getFileName();

    EXPECT_EQ (presetNameInside (*instance), "Basic Reverb");
}

namespace
{
// Blocks of noise through an instance, the output of all of them.
juce::AudioBuffer<float> renderBlocks (juce::AudioPluginInstance& plugin, int blocks, int seed)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> all (2, blocks * 512);
    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        fillNoise (buffer, seed + block);
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, block * 512, buffer, c, 0, 512);
    }
    return all;
}
} // namespace

// A host saves the value a parameter holds, snapped to its steps; a slider or
// curve may send one between the steps. The project must sound the same after
// it is reopened.
TEST_P (HostedPlugin, AValueBetweenStepsPlaysAsItIsSavedAndRestored)
{
    instance->prepareToPlay (48000.0, 512);
    setParameter ("Dry", 1.0f);
    setParameter ("Wet", 1.0f);
    setParameter ("Late Size", 0.45678f);
    setParameter ("Decay", 0.51234f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    const auto live = renderBlocks (*instance, 40, 1);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    juce::String error;
    auto reopened = format->createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (reopened, nullptr) << error;
    reopened->prepareToPlay (48000.0, 512);
    reopened->setStateInformation (state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_TRUE (sameAudio (live, renderBlocks (*reopened, 40, 1)));
}

// VST3 hosts stop processing before an offline render (setProcessing false,
// the framework's reset): the bounce must not start with the last tail.
TEST_P (HostedPlugin, HostResetClearsTheTail)
{
    if (juce::String (GetParam().formatName) != "VST3")
        GTEST_SKIP() << "the framework's LV2 hosting sends no reset";

    instance->prepareToPlay (48000.0, 512);
    setParameter ("Wet", 1.0f);
    setParameter ("Decay", 0.8f);
    renderBlocks (*instance, 20, 2);
    juce::AudioBuffer<float> shortBlock (2, 100); // the host stops inside a chunk of the grid
    fillNoise (shortBlock, 3);
    juce::MidiBuffer midi;
    instance->processBlock (shortBlock, midi);

    instance->reset();
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        instance->processBlock (silence, midi);
        ASSERT_EQ (silence.getMagnitude (0, 512), 0.0f) << "block " << block;
    }
}

// Hosts send unchanged values again (transport start, flat automation lanes);
// the Stereo switch must not cut the tail for them.
TEST_P (HostedPlugin, ResendingStereoUnchangedKeepsTheTail)
{
    juce::String error;
    auto other = format->createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (other, nullptr) << error;

    for (auto* plugin : { instance.get(), other.get() })
    {
        plugin->prepareToPlay (48000.0, 512);
        for (const auto* name : { "Wet", "Stereo" })
            for (auto* parameter : plugin->getParameters())
                if (parameter->getName (64) == name)
                    parameter->setValueNotifyingHost (1.0f);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    renderBlocks (*instance, 10, 3);
    renderBlocks (*other, 10, 3);

    setParameter ("Stereo", 1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> resent (2, 512), untouched (2, 512);
        resent.clear();
        untouched.clear();
        instance->processBlock (resent, midi);
        other->processBlock (untouched, midi);
        EXPECT_GT (resent.getMagnitude (0, 512), 0.001f) << "the tail goes on";
        ASSERT_TRUE (sameAudio (resent, untouched)) << "block " << block;
    }
}

// Every rate a host or a conformance suite may use, with block sizes that
// change from call to call, at both ends of every parameter.
TEST_P (HostedPlugin, AnyRateAndBlockSizeGivesFiniteAudio)
{
    for (double rate : { 1234.5678, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0, 1234567.8 })
        for (float value : { 0.0f, 1.0f })
        {
            instance->releaseResources();
            instance->prepareToPlay (rate, 16384);
            for (const auto* name : expectedNames)
                setParameter (name, value);

            juce::MidiBuffer midi;
            for (int size : hostBlockSizes)
            {
                juce::AudioBuffer<float> buffer (2, size);
                fillNoise (buffer, size);
                instance->processBlock (buffer, midi);
                ASSERT_TRUE (allFinite (buffer)) << rate << " Hz, block " << size << ", all at " << value;
            }
        }
}

TEST_P (HostedPlugin, AutomationFromAnotherThreadWhileProcessing)
{
    instance->prepareToPlay (48000.0, 512);
    std::atomic<bool> running { true };
    std::thread automation ([&] {
        juce::Random random (3);
        while (running)
            for (const auto* name : expectedNames)
                if (auto* parameter = parameterNamed (name))
                    parameter->setValueNotifyingHost (random.nextFloat());
    });

    juce::MidiBuffer midi;
    for (int block = 0; block < 400; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        fillNoise (buffer, block);
        instance->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }

    running = false;
    automation.join();
}

TEST_P (HostedPlugin, BypassPassesTheInputAndComesBack)
{
    auto* bypass = instance->getBypassParameter();
    if (bypass == nullptr)
        GTEST_SKIP() << "this format offers no host bypass";

    instance->prepareToPlay (48000.0, 512);
    setParameter ("Dry", 0.0f);
    setParameter ("Wet", 1.0f);

    juce::MidiBuffer midi;
    const auto renderBlock = [&] (int seed) {
        juce::AudioBuffer<float> buffer (2, 512), input (2, 512);
        fillNoise (buffer, seed);
        fillNoise (input, seed);
        instance->processBlock (buffer, midi);
        return sameAudio (buffer, input);
    };

    bypass->setValueNotifyingHost (1.0f);
    for (int block = 0; block < 4; ++block)
        EXPECT_TRUE (renderBlock (block)) << "bypassed block " << block;

    bypass->setValueNotifyingHost (0.0f);
    bool changed = false;
    for (int block = 0; block < 4; ++block)
        changed = ! renderBlock (10 + block) || changed;
    EXPECT_TRUE (changed);
}

TEST_P (HostedPlugin, ManyLifetimesAndTwoInstancesAtOnce)
{
    juce::MidiBuffer midi;
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        juce::String error;
        auto another = format->createInstanceFromDescription (description, 44100.0, 256, error);
        ASSERT_NE (another, nullptr) << error;
        another->prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        fillNoise (buffer, cycle);
        another->processBlock (buffer, midi);
        another->releaseResources();
    }

    // Two live instances with the same settings and input render the same:
    // nothing is shared between them.
    juce::String error;
    auto second = format->createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    second->prepareToPlay (48000.0, 512);
    for (auto* plugin : { instance.get(), second.get() })
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (64) == "Wet" || parameter->getName (64) == "Shimmer")
                parameter->setValueNotifyingHost (1.0f);

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        fillNoise (a, block);
        fillNoise (b, block);
        instance->processBlock (a, midi);
        second->processBlock (b, midi);
        ASSERT_TRUE (sameAudio (a, b)) << "block " << block;
    }
}

TEST_P (HostedPlugin, EditorOpensAndClosesTwentyTimesWhileAudioRuns)
{
#if JUCE_LINUX || JUCE_BSD
    testsupport::ignoreXErrors();
#endif
    instance->prepareToPlay (48000.0, 512);
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; running; ++block)
        {
            fillNoise (buffer, block);
            instance->processBlock (buffer, midi);
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        closeEditor (*instance, std::move (editor));
    }

    running = false;
    audio.join();
}

#if JUCE_PLUGINHOST_LV2
// The LV2 build, hosted in process, renders exactly what the render tool
// renders through the plug-in's own processor for the same settings.
TEST (HostedLv2, OutputEqualsTheRenderTool)
{
    const juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto inputFile = folder.getChildFile ("in.wav");
    const auto outputFile = folder.getChildFile ("out.wav");

    constexpr int length = 48000;
    juce::AudioBuffer<float> input (2, length);
    fillNoise (input, 5);
    for (int c = 0; c < 2; ++c)
        input.clear (c, length / 4, length - length / 4);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (inputFile.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (input, 0, length);
    }

    std::pair<const char*, float> settings[] = { { "Dry", 0.9f }, { "Wet", 0.8f }, { "Decay", 0.6f }, { "Diffuse", 0.4f }, { "EarlySize", 0.5f }, { "LateSize", 0.7f }, { "HighCut", 0.8f }, { "Modulate", 0.4f }, { "ModRate", 0.3f }, { "Lows", 0.8f }, { "Highs", 0.6f }, { "Stages", 0.7f }, { "LowCut", 0.0f }, { "Shimmer", 0.0f }, { "Stereo", 0.0f }, { "Saturate", 0.0f }, { "Freeze", 0.0f } };

    // The LV2 host hands values on snapped to the parameters' 0.0001 steps;
    // both sides get the same snapped numbers.
    const juce::NormalisableRange<float> range (0.0f, 1.0f, 0.0001f);
    for (auto& setting : settings)
        setting.second = range.snapToLegalValue (setting.second);

    // Each side starts with the preset of its own home; every value is set.
    juce::StringArray command { "env", "HOME=" + folder.getFullPathName(), CORVALUNE_RENDER_TOOL, "--block", "512", "--tail", "0" };
    for (const auto& [id, value] : settings)
        command.addArray ({ "--set", juce::String (id) + "=" + juce::String (value, 9) });
    command.addArray ({ inputFile.getFullPathName(), outputFile.getFullPathName() });

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (command));
    const auto toolOutput = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << toolOutput;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (outputFile.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> expected (2, length);
    reader->read (&expected, 0, length, 0, true, true);

    auto plugin = preparedLv2Instance();
    ASSERT_NE (plugin, nullptr);

    const char* const names[] = { "Dry", "Wet", "Decay", "Diffuse", "Early Size", "Late Size", "High Cut", "Modulate",
                                  "Mod Rate", "Lows", "Highs", "Stages", "Low Cut", "Shimmer", "Stereo", "Saturate", "Freeze" };
    for (size_t i = 0; i < std::size (names); ++i)
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (64) == names[i])
                parameter->setValueNotifyingHost (settings[i].second);

    EXPECT_TRUE (rendersExactly (*plugin, input, expected));
}

namespace
{
struct LoadedPreset
{
    juce::String name;
    float values[17] {};
};

// What the plug-in's own code makes of a preset file: the render tool loads it
// exactly as the editor does (in an empty home) and lists the result.
LoadedPreset loadWithThePlugIn (const juce::File& file)
{
    const juce::TemporaryFile home;
    home.getFile().createDirectory();

    juce::ChildProcess tool;
    LoadedPreset loaded;
    if (! tool.start (juce::StringArray { "env", "HOME=" + home.getFile().getFullPathName(), CORVALUNE_RENDER_TOOL,
                                          "--preset-file", file.getFullPathName(), "--list" }))
        return loaded;

    juce::StringArray lines;
    lines.addLines (tool.readAllProcessOutput());
    home.getFile().deleteRecursively();

    // "preset: NAME", then per parameter "%2d  %-10s %-11s %.4f  TEXT", then
    // the grid.
    for (const auto& line : lines)
    {
        if (line.startsWith ("preset: "))
        {
            loaded.name = line.fromFirstOccurrenceOf ("preset: ", false, false);
            continue;
        }

        const auto number = line.substring (0, 2).trim();
        const int index = number.getIntValue();
        if (number.isNotEmpty() && number.containsOnly ("0123456789") && line.length() > 27 && juce::isPositiveAndBelow (index, 17))
            loaded.values[index] = line.substring (27).upToFirstOccurrenceOf (" ", false, false).getFloatValue();
    }

    return loaded;
}

} // namespace

// An LV2 host lists the factory bank, and choosing a preset there sets every
// value and the name as loading the preset file in the editor does. Before each
// preset every value is moved away from the preset's, so a value the preset
// does not set shows.
TEST (HostedLv2, FactoryPresetsLoadAsTheFilesDo)
{
    auto plugin = preparedLv2Instance();
    ASSERT_NE (plugin, nullptr);

    juce::MidiBuffer midi;
    const auto runOnce = [&] {
        juce::AudioBuffer<float> buffer (2, 64);
        fillNoise (buffer, 7);
        plugin->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };

    juce::AudioProcessorParameter* parameters[17] {};
    for (int index = 0; index < 17; ++index)
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (64) == expectedNames[index])
                parameters[index] = parameter;
    for (auto* parameter : parameters)
        ASSERT_NE (parameter, nullptr);

    auto files = juce::File (CORVALUNE_PRESET_FOLDER).findChildFiles (juce::File::findFiles, false, "*.xml");
    juce::StringArray fileNames, programNames;
    for (const auto& file : files)
        fileNames.add (file.getFileNameWithoutExtension());
    for (int program = 0; program < plugin->getNumPrograms(); ++program)
        programNames.add (plugin->getProgramName (program));
    fileNames.sort (false);
    programNames.sort (false);
    ASSERT_EQ (programNames, fileNames);

    for (int program = 0; program < plugin->getNumPrograms(); ++program)
    {
        const auto label = plugin->getProgramName (program);
        const auto expected = loadWithThePlugIn (juce::File (CORVALUNE_PRESET_FOLDER).getChildFile (label + ".xml"));
        ASSERT_EQ (expected.name, label) << "the render tool did not load " << label;

        for (int index = 0; index < 17; ++index)
            parameters[index]->setValueNotifyingHost (expected.values[index] < 0.5f ? 1.0f : 0.0f);
        runOnce();

        plugin->setCurrentProgram (program);
        runOnce();

        EXPECT_EQ (presetNameInside (*plugin), label);
        for (int index = 0; index < 17; ++index)
            EXPECT_NEAR (parameters[index]->getValue(), expected.values[index], 0.00005f + 1.0e-6f) << label << ", " << expectedNames[index];
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedPlugin,
                          testing::Values (Bundle { "VST3", hostedVst3Bundle }, Bundle { "LV2", CORVALUNE_LV2_BUNDLE }),
                          [] (const auto& info) { return std::string (info.param.formatName); });
#else
INSTANTIATE_TEST_SUITE_P (Bundles, HostedPlugin, testing::Values (Bundle { "VST3", hostedVst3Bundle }),
                          [] (const auto& info) { return std::string (info.param.formatName); });
#endif

#if defined(CORVALUNE_REFERENCE_FOLDER)
namespace
{
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

// The hosted VST3, given a preset's state, renders exactly what the Linux
// build's render tool rendered from the same preset and input (the folder
// holds both, made by the Linux build at test time).
TEST (HostedVst3, OutputEqualsTheLinuxRender)
{
    const juce::File folder (CORVALUNE_REFERENCE_FOLDER);
    const auto preset = juce::parseXML (folder.getChildFile ("reference.xml"));
    const auto input = readWav (folder.getChildFile ("input.wav"));
    const auto expected = readWav (folder.getChildFile ("expected.wav"));
    ASSERT_TRUE (preset != nullptr && input.getNumChannels() == 2 && expected.getNumSamples() == input.getNumSamples())
        << "no reference in " << folder.getFullPathName() << " (tests/windows/linux-reference makes it)";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, hostedVst3Bundle);
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);

    // What a VST3 host stores: the plug-in's own state block (the preset's
    // XML in the framework's binary wrapper) as the component's state, in
    // JUCE's hosting format.
    juce::MemoryBlock componentState, state;
    juce::AudioProcessor::copyXmlToBinary (*preset, componentState);
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (hostState, state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_TRUE (rendersExactly (*plugin, input, expected));
}
#endif

int main (int argc, char** argv)
{
    if (const char* installed = std::getenv ("CORVALUNE_HOSTED_VST3"))
        hostedVst3Bundle = installed;

        // Under Wine (scripts/wine-run) each run has a fresh prefix, whose user
        // folders are empty.
#if ! JUCE_WINDOWS
    // The hosted plug-ins read the user's settings and presets from the home
    // folder; they get an empty one, as a new user has.
    char home[] = "/tmp/corvalune-host-home-XXXXXX";
    if (mkdtemp (home) == nullptr || setenv ("HOME", home, 1) != 0)
        return 1;

 #if JUCE_PLUGINHOST_LV2
    // The framework's LV2 host loads every plug-in under ~/.lv2, /usr/lib/lv2
    // and /usr/local/lib/lv2, and where two bundles declare one URI the first
    // found wins: an installed copy of this plug-in would hide the build's.
    // ~/.lv2 comes first, so the build's bundle is linked there.
    const juce::File userLv2 = juce::File (home).getChildFile (".lv2");
    if (! userLv2.createDirectory()
        || ! juce::File (CORVALUNE_LV2_BUNDLE).createSymbolicLink (userLv2.getChildFile ("Corvalune.lv2"), false))
        return 1;
 #endif
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
#if ! JUCE_WINDOWS
    juce::File (home).deleteRecursively();
#endif
    return result;
}
