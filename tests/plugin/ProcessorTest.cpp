/*
 * Tests the processor's host-facing side: its identity, its single program, parameter defaults and
 * texts, the bus layouts it accepts, and how it routes audio to its two reverb engines. Routing
 * tests render noise through the processor and compare every sample exactly against stand-alone
 * engines given the same values, inputs and block boundaries. Other tests render the same input
 * twice, once with a disturbance (another input on one side, empty blocks, a second
 * prepareToPlay), and require bit-identical output. The last test checks the reported tail length
 * against the parameter settings.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

namespace
{
using Engine = corvalune::ReverbEngine;

// A stand-alone engine with the processor's current values, for
// comparing the processor's routing against direct engine calls.
std::unique_ptr<Engine> referenceEngine (TidewellAudioProcessor& processor, bool second)
{
    // 48000 matches prepare's default rate, so this engine runs at the same rate as the
    // processor's engines. The tests pass false to mirror the processor's first engine and true
    // for its second.
    auto engine = std::make_unique<Engine> (48000, second);
    // Values are read after the processor has rendered; this is valid because no test changes a
    // parameter while rendering.
    for (int index = 0; index < corvalune::numParameters; ++index)
        engine->setParameter (index, (double) processor.getNormalisedValue (index));
    return engine;
}

void expectSameSamples (const float* actual, const float* expected, int n, const char* what)
{
    // Exact comparison with no tolerance. The ASSERT returns from this helper at the first
    // differing sample, so one mismatch gives one failure rather than thousands.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (actual[i], expected[i]) << what << " differs at sample " << i;
}

// Shows that the side whose input changed did change, so the identity checks cannot pass because
// an input is ignored.
bool anyDifference (const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return true;
    return false;
}

// Not a multiple of the block sizes used, so partial blocks are covered: with 512 the last block
// is 6000 - 11 * 512 = 368 samples, with 700 it is 400, and with 2500 it is 1000.
constexpr int testLength = 6000;
} // namespace

TEST (Processor, IdentityAndPrograms)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getName(), "Corvalune");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getParameters().size(), corvalune::numParameters);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "-----");
    // Any index gives program 0's name; there is only one program.
    EXPECT_EQ (processor->getProgramName (5), processor->getProgramName (0));

    // Switching programs is ignored: the current program stays 0 and its name is unchanged.
    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "-----");

    EXPECT_STREQ (JucePlugin_Manufacturer, "Larkspire Sound");
    EXPECT_STREQ (JucePlugin_VersionString, CORVALUNE_PROJECT_VERSION);
}

TEST (Processor, ParametersStartAtTheirDefaultsWithTheirTexts)
{
    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    // Defaults are compared after snapping to parameterStep, the grid the parameters must report
    // their values on.
    const juce::NormalisableRange<float> range (0.0f, 1.0f, corvalune::parameterStep);

    for (int index = 0; index < corvalune::numParameters; ++index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
        EXPECT_EQ (parameter->getParameterID(), corvalune::parameterIds[index]);
        EXPECT_EQ (parameter->getName (64), corvalune::parameterNames[index]);
        const float expected = range.snapToLegalValue (corvalune::defaultValues[index]);
        EXPECT_EQ (parameter->getDefaultValue(), expected);
        EXPECT_EQ (parameter->getValue(), expected);
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (corvalune::parameterText (expected, (uint32_t) index)));
    }

    // Typed text is read in the parameter's unit; text that is no value of it
    // leaves the value where it is.
    auto* decay = parameters[corvalune::decayIndex];
    decay->setValueNotifyingHost (0.25f);
    // Text is read in seconds and printed back with two decimals, so "2.5 sec" round-trips to
    // "2.50 sec".
    EXPECT_EQ (decay->getText (decay->getValueForText ("2.5 sec"), 64), "2.50 sec");
    // Text that cannot be read returns the current value, 0.25, not 0 and not the default.
    EXPECT_EQ (decay->getValueForText ("loud"), 0.25f);
}

TEST (Processor, AcceptsMonoOrStereoInIntoStereoOutOnly)
{
    struct Case
    {
        int inputs;
        int outputs;
        bool accepted;
    };
    // Only 1 or 2 inputs into exactly 2 outputs pass; no input bus, mono output and multichannel
    // layouts are refused.
    const Case cases[] = { { 1, 2, true }, { 2, 2, true }, { 2, 1, false }, { 0, 2, false }, { 6, 6, false }, { 1, 1, false }, { 2, 6, false } };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A zero-input case adds no input bus at all, which makes the layout output-only.
        if (c.inputs > 0)
            layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (c.inputs));
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (c.outputs));
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted) << c.inputs << " in, " << c.outputs << " out";
    }
}

TEST (Processor, MonoInputInMonoSumModeFeedsOneEngineWithChannelZeroTwice)
{
    auto processor = makeProcessor();
    setAudibleReverb (*processor);
    prepare (*processor, 1);

    auto input = noise (1, testLength, 1);
    auto buffer = noise (2, testLength, 2); // channel 1 holds junk, as hosts may leave it
    buffer.copyFrom (0, 0, input, 0, 0, testLength);
    processInBlocks (*processor, buffer, 512);

    // Mono sum uses the first engine only, fed channel 0 as both of its inputs, so the junk on
    // channel 1 must not reach the output.
    auto engine = referenceEngine (*processor, false);
    juce::AudioBuffer<float> expected (2, testLength);
    // The same 512-sample chunks that processInBlocks gave the processor.
    for (int start = 0; start < testLength; start += 512)
    {
        const int n = std::min (512, testLength - start);
        const float* in = input.getReadPointer (0, start);
        engine->process (in, in, expected.getWritePointer (0, start), expected.getWritePointer (1, start), n);
    }

    expectSameSamples (buffer.getReadPointer (0), expected.getReadPointer (0), testLength, "left");
    expectSameSamples (buffer.getReadPointer (1), expected.getReadPointer (1), testLength, "right");
}

TEST (Processor, StereoModeKeepsTheSidesIndependent)
{
    // Left and right inputs come from separate seeds, so one side can be changed on its own.
    const auto render = [] (int leftSeed, int rightSeed) {
        auto processor = makeProcessor();
        setAudibleReverb (*processor);
        setParameter (*processor, corvalune::stereoIndex, 1.0f);
        prepare (*processor, 2);

        auto buffer = noise (2, testLength, leftSeed);
        auto right = noise (1, testLength, rightSeed);
        buffer.copyFrom (1, 0, right, 0, 0, testLength);
        processInBlocks (*processor, buffer, 700);
        return buffer;
    };

    // otherRight changes only the right input (seed 3) and otherLeft only the left (seed 4).
    const auto reference = render (1, 2);
    const auto otherRight = render (1, 3);
    const auto otherLeft = render (4, 2);

    expectSameSamples (otherRight.getReadPointer (0), reference.getReadPointer (0), testLength, "left with another right input");
    expectSameSamples (otherLeft.getReadPointer (1), reference.getReadPointer (1), testLength, "right with another left input");
    EXPECT_TRUE (anyDifference (otherRight.getReadPointer (1), reference.getReadPointer (1), testLength));
    EXPECT_TRUE (anyDifference (otherLeft.getReadPointer (0), reference.getReadPointer (0), testLength));
}

TEST (Processor, MonoInputInStereoModeFeedsBothEnginesTheDryInput)
{
    // Block sizes of one sample, the 512 that prepare announces, and one larger than that
    // announcement.
    for (int blockSize : { 1, 512, 2500 })
    {
        auto processor = makeProcessor();
        setAudibleReverb (*processor);
        setParameter (*processor, corvalune::stereoIndex, 1.0f);
        prepare (*processor, 1);

        auto input = noise (1, testLength, 5);
        juce::AudioBuffer<float> buffer (2, testLength);
        // The spare channel is cleared here, so the right engine's input can only come from
        // channel 0.
        buffer.clear();
        buffer.copyFrom (0, 0, input, 0, 0, testLength);
        processInBlocks (*processor, buffer, blockSize);

        auto first = referenceEngine (*processor, false);
        auto second = referenceEngine (*processor, true);
        // unused takes each engine's other output, which stereo mode discards.
        std::vector<float> silence ((size_t) testLength, 0.0f), left ((size_t) testLength), right ((size_t) testLength), unused ((size_t) testLength);
        for (int start = 0; start < testLength; start += blockSize)
        {
            const int n = std::min (blockSize, testLength - start);
            // First engine: input on its left, silence on its right, keep its left output. The
            // second engine mirrors this on the right.
            first->process (input.getReadPointer (0, start), silence.data(), left.data() + start, unused.data(), n);
            second->process (silence.data(), input.getReadPointer (0, start), unused.data(), right.data() + start, n);
        }

        expectSameSamples (buffer.getReadPointer (0), left.data(), testLength, "left");
        expectSameSamples (buffer.getReadPointer (1), right.data(), testLength, "right");
    }
}

TEST (Processor, EmptyBlocksChangeNothing)
{
    // Both renders use freeze and the same noise; they differ only by a zero-length block before
    // each 512-sample block.
    const auto render = [] (bool withEmptyBlocks) {
        auto processor = makeProcessor();
        setAudibleReverb (*processor);
        setParameter (*processor, corvalune::freezeIndex, 1.0f);
        prepare (*processor, 2);

        auto buffer = noise (2, 4096, 9);
        juce::MidiBuffer midi;
        for (int start = 0; start < 4096; start += 512)
        {
            if (withEmptyBlocks)
            {
                // A zero-sample view at the current offset, passed to processBlock as a host may
                // pass it.
                juce::AudioBuffer<float> empty (buffer.getArrayOfWritePointers(), 2, start, 0);
                processor->processBlock (empty, midi);
            }
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 512);
            processor->processBlock (block, midi);
        }
        return buffer;
    };

    const auto plain = render (false);
    const auto withEmpty = render (true);
    for (int channel = 0; channel < 2; ++channel)
        expectSameSamples (withEmpty.getReadPointer (channel), plain.getReadPointer (channel), 4096, "output");
}

TEST (Processor, PrepareTruncatesTheRateAndIgnoresUnusableRates)
{
    auto processor = makeProcessor();
    // 44100.7 is truncated, not rounded, to 44100 in both engines.
    prepare (*processor, 2, 44100.7);
    EXPECT_EQ (processor->getFirstEngine().getSampleRate(), 44100);
    EXPECT_EQ (processor->getSecondEngine().getSampleRate(), 44100);

    // Zero, negative, NaN, infinite and 1e12 are each ignored, leaving the last usable rate of
    // 44100.
    for (double bad : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        processor->prepareToPlay (bad, 512);
        EXPECT_EQ (processor->getFirstEngine().getSampleRate(), 44100) << bad;
        EXPECT_EQ (processor->getSecondEngine().getSampleRate(), 44100) << bad;
    }
}

TEST (Processor, PreparingAgainAtTheSameRateKeepsTheTail)
{
    // The two renders differ only by a second prepareToPlay at the same rate halfway through;
    // equal output means it kept each engine's state, shimmer included.
    const auto render = [] (bool prepareInBetween) {
        auto processor = makeProcessor();
        setAudibleReverb (*processor);
        setParameter (*processor, corvalune::shimmerIndex, 1.0f);
        prepare (*processor, 2, 48000.0);

        auto buffer = noise (2, 8192, 11);
        // Views onto the two halves of one 8192-sample buffer, so both halves' output lands in the
        // returned buffer.
        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, 4096);
        juce::AudioBuffer<float> second (buffer.getArrayOfWritePointers(), 2, 4096, 4096);
        processInBlocks (*processor, first, 512);
        if (prepareInBetween)
            processor->prepareToPlay (48000.0, 512);
        processInBlocks (*processor, second, 512);
        return buffer;
    };

    const auto continuous = render (false);
    const auto prepared = render (true);
    for (int channel = 0; channel < 2; ++channel)
        expectSameSamples (prepared.getReadPointer (channel), continuous.getReadPointer (channel), 8192, "output");
}

TEST (Processor, ReportsTheTailItRenders)
{
    auto processor = makeProcessor();
    // The defaults give a short tail that is still non-zero and finite.
    const double shortest = processor->getTailLengthSeconds();
    EXPECT_TRUE (std::isfinite (shortest));
    EXPECT_GT (shortest, 0.05);

    // The longest decay, the largest sizes and the most stages give at least a minute.
    setParameter (*processor, corvalune::decayIndex, 1.0f);
    setParameter (*processor, corvalune::lateSizeIndex, 1.0f);
    setParameter (*processor, corvalune::earlySizeIndex, 1.0f);
    setParameter (*processor, corvalune::stagesIndex, 1.0f);
    EXPECT_GE (processor->getTailLengthSeconds(), 60.0);
    EXPECT_TRUE (std::isfinite (processor->getTailLengthSeconds()));

    // Freeze holds the tail indefinitely, which is reported as infinity.
    setParameter (*processor, corvalune::freezeIndex, 1.0f);
    EXPECT_TRUE (std::isinf (processor->getTailLengthSeconds()));
}
