/*
 * Renders in place: the input is copied into a zeroed stereo output long enough for the tail as
 * well, and each host block is a view onto that buffer, so the processor overwrites the input with
 * its output. Parameter changes are applied in list order once the render position reaches their
 * sample.
 */
#include "OfflineRenderer.h"

juce::AudioBuffer<float> OfflineRenderer::render (TidewellAudioProcessor& processor,
                                                  const juce::AudioBuffer<float>& input,
                                                  int tailSamples)
{
    const int maximumBlock = largestBlock > 0 ? largestBlock : blocks.largest();
    const auto inputSet = monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputSet);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlock);
    processor.prepareToPlay (sampleRate, maximumBlock);

    const int inputChannels = monoInput ? 1 : 2;
    const int total = input.getNumSamples() + tailSamples;
    juce::AudioBuffer<float> output (2, total);
    output.clear();

    for (int channel = 0; channel < inputChannels; ++channel)
        output.copyFrom (channel, 0, input, std::min (channel, input.getNumChannels() - 1), 0, input.getNumSamples());

    auto& parameters = processor.getParameters();
    auto change = changes.begin();
    juce::MidiBuffer midi;

    for (int start = 0; start < total;)
    {
        for (; change != changes.end() && change->sample <= start; ++change)
            parameters[change->index]->setValueNotifyingHost (change->value);

        int n = std::min (blocks.next(), total - start);
        // Cuts the block at the next change: with 512-sample blocks and a change at 700, blocks
        // run 0..512, then 188 samples up to 700.
        if (change != changes.end())
            n = std::min (n, change->sample - start);

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (block, midi);
        start += n;

        if (onProgress)
            onProgress ((double) start / total);
    }

    processor.releaseResources();
    return output;
}
