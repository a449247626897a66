#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

// What hosts do in an ordinary session: values between the parameters'
// steps, a reset before a bounce, unchanged values sent again.
namespace
{
constexpr int length = 48000;

juce::AudioBuffer<float> renderNoise (TidewellAudioProcessor& processor, int seed)
{
    auto buffer = noise (2, length, seed);
    processInBlocks (processor, buffer, 512);
    return buffer;
}

juce::MemoryBlock stateOf (TidewellAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

// The host saves the snapped value, so the engines must play it live too: a
// reopened project sounds as it did.
TEST (HostHabits, AValueBetweenStepsPlaysAsItIsSavedAndRestored)
{
    auto live = makeProcessor();
    setAudibleReverb (*live);
    setParameter (*live, corvalune::lateSizeIndex, 0.45678f);
    setParameter (*live, corvalune::decayIndex, 0.512345f);
    prepare (*live, 2);
    const auto heard = renderNoise (*live, 1);

    auto reopened = makeProcessor();
    const auto state = stateOf (*live);
    reopened->setStateInformation (state.getData(), (int) state.getSize());
    prepare (*reopened, 2);

    EXPECT_NEAR (reopened->getNormalisedValue (corvalune::lateSizeIndex), 0.4568f, 1.0e-6f);
    EXPECT_TRUE (sameSamples (heard, renderNoise (*reopened, 1)));
}

// A host's reset clears the tail at once (a bounce must not begin with it);
// a state restore while audio plays fades the old tail out first and has
// cleared it two chunks later.
TEST (HostHabits, AResetClearsAtOnceARestoreAfterAFade)
{
    auto reset = makeProcessor();
    auto restored = makeProcessor();
    for (auto* processor : { reset.get(), restored.get() })
    {
        setAudibleReverb (*processor);
        prepare (*processor, 2);
        renderNoise (*processor, 2); // ends inside a chunk of the grid
    }

    reset->reset();
    const auto state = stateOf (*restored);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // Silence first, then the input: not a sample of the old tail.
    auto input = noise (2, length, 3);
    for (int channel = 0; channel < 2; ++channel)
        input.clear (channel, 0, length / 4);
    auto afterReset = input, afterRestore = input;
    processInBlocks (*reset, afterReset, 512);
    processInBlocks (*restored, afterRestore, 512);

    const int faded = 2 * corvalune::chunkLength;
    EXPECT_EQ (afterReset.getMagnitude (0, length / 4), 0.0f);
    EXPECT_GT (afterRestore.getMagnitude (0, 64), 0.0f) << "the old tail fades rather than stops";
    EXPECT_EQ (afterRestore.getMagnitude (faded, length / 4 - faded), 0.0f);
    EXPECT_GT (afterRestore.getMagnitude (length / 4, length - length / 4), 0.0f);
}

// Transport starts, flat automation lanes and restores send values that did
// not change; the Stereo switch must not cut the tail for them.
TEST (HostHabits, ResendingStereoUnchangedKeepsTheTail)
{
    for (const float stereo : { 0.0f, 1.0f })
    {
        auto resent = makeProcessor();
        auto untouched = makeProcessor();
        for (auto* processor : { resent.get(), untouched.get() })
        {
            setAudibleReverb (*processor);
            setParameter (*processor, corvalune::stereoIndex, stereo);
            prepare (*processor, 2);
            renderNoise (*processor, 4);
        }

        resent->getParameters()[corvalune::stereoIndex]->setValueNotifyingHost (stereo);
        resent->getParameters()[corvalune::stereoIndex]->sendValueChangedMessageToListeners (stereo);

        juce::AudioBuffer<float> a (2, length), b (2, length);
        a.clear();
        b.clear();
        processInBlocks (*resent, a, 512);
        processInBlocks (*untouched, b, 512);
        EXPECT_GT (a.getMagnitude (0, length), 0.01f) << "the tail goes on";
        EXPECT_TRUE (sameSamples (a, b)) << "Stereo " << stereo;
    }
}
