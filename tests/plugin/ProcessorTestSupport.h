#pragma once

#include "plugin/TidewellAudioProcessor.h"

#include <cstring>
#include <memory>

// Helpers shared by the processor tests.
namespace testsupport
{
inline std::unique_ptr<TidewellAudioProcessor> makeProcessor()
{
    return std::make_unique<TidewellAudioProcessor>();
}

inline void setParameter (TidewellAudioProcessor& processor, int index, float value)
{
    processor.getParameters()[index]->setValueNotifyingHost (value);
}

inline void setLayout (TidewellAudioProcessor& processor, int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
}

inline void prepare (TidewellAudioProcessor& processor, int inputChannels, double rate = 48000.0, int block = 512)
{
    setLayout (processor, inputChannels);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

inline juce::AudioBuffer<float> noise (int channels, int samples, int seed)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

// Whether two stereo buffers of one length hold the same samples, to the bit.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < 2; ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Processes the buffer in place, in host blocks of blockSize samples.
inline void processInBlocks (TidewellAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }
}

// A loud, long reverb so that routing differences show in every sample; the
// parameters not named here at 0.
inline void setAudibleReverb (TidewellAudioProcessor& processor)
{
    for (int index = 0; index < corvalune::numParameters; ++index)
        setParameter (processor, index, 0.0f);
    setParameter (processor, 0, 1.0f);  // Dry 0 dB
    setParameter (processor, 1, 1.0f);  // Wet 0 dB
    setParameter (processor, 2, 0.6f);  // Decay
    setParameter (processor, 4, 0.1f);  // Early Size: short diffusers
    setParameter (processor, 5, 0.1f);  // Late Size: short lines
    setParameter (processor, 7, 1.0f);  // High Cut open
    setParameter (processor, 10, 1.0f); // Lows 0 dB
    setParameter (processor, 11, 1.0f); // Highs 0 dB
}
} // namespace testsupport
