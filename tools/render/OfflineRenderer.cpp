#include "OfflineRenderer.h"

juce::AudioBuffer<float> OfflineRenderer::render (TidewellAudioProcessor& processor,
                                                  const juce::AudioBuffer<float>& input,
                                                  int tailSamples) const
{
    const auto inputSet = monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputSet);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const int inputChannels = monoInput ? 1 : 2;
    const int total = input.getNumSamples() + tailSamples;
    juce::AudioBuffer<float> output (2, total);
    output.clear();

    for (int channel = 0; channel < inputChannels; ++channel)
        output.copyFrom (channel, 0, input, std::min (channel, input.getNumChannels() - 1), 0, input.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (block, midi);

        if (onProgress)
            onProgress ((double) (start + n) / total);
    }

    processor.releaseResources();
    return output;
}
