#include "ProcessorTestSupport.h"
#include "UserFolderTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
const juce::File factoryBasicReverb()
{
    return juce::File (CORVALUNE_PRESET_FOLDER).getChildFile ("Basic Reverb.xml");
}

juce::AudioBuffer<float> rendered (TidewellAudioProcessor& processor)
{
    prepare (processor, 2);
    auto buffer = noise (2, 48000, 11);
    for (int channel = 0; channel < 2; ++channel)
        buffer.clear (channel, 4800, 48000 - 4800); // a burst, then the tail
    processInBlocks (processor, buffer, 512);
    return buffer;
}
} // namespace

// The factory file is written from the table of defaults: a fresh instance
// saved under the preset's name gives the file to the byte.
TEST (Defaults, AreTheFactoryBasicReverbFile)
{
    const ScratchUserFolder folder;
    auto processor = makeProcessor();
    ASSERT_EQ (processor->getProgramName (0), "-----") << "no preset should have been loaded";

    const juce::NormalisableRange<float> range (0.0f, 1.0f, corvalune::parameterStep);
    for (int index = 0; index < corvalune::numParameters; ++index)
    {
        const auto expected = range.snapToLegalValue (corvalune::defaultValues[index]);
        EXPECT_EQ (processor->getNormalisedValue (index), expected) << corvalune::parameterIds[index];
        EXPECT_EQ (processor->getParameters()[index]->getDefaultValue(), expected) << corvalune::parameterIds[index];
    }

    processor->changeProgramName (0, "Basic Reverb");
    const auto written = folder.root.getChildFile ("written.xml");
    ASSERT_TRUE (processor->writePresetFile (written));

    juce::MemoryBlock factory, fresh;
    ASSERT_TRUE (factoryBasicReverb().loadFileAsData (factory));
    ASSERT_TRUE (written.loadFileAsData (fresh));
    EXPECT_EQ (fresh, factory) << "scripts/make-factory-presets rewrites the file from the table";
}

// An instance that finds no presets at all plays Basic Reverb, sample for
// sample as one that loaded the factory file.
TEST (Defaults, WithoutPresetsTheProcessorSoundsAsBasicReverb)
{
    const ScratchUserFolder folder;
    auto withoutPresets = makeProcessor();
    auto loaded = makeProcessor();
    ASSERT_TRUE (loaded->loadPresetFile (factoryBasicReverb()));

    const auto expected = rendered (*loaded);
    const auto output = rendered (*withoutPresets);
    EXPECT_TRUE (sameSamples (output, expected));
    EXPECT_GT (output.getRMSLevel (0, 24000, 24000), 1.0e-3f) << "the tail is heard";
}
