#pragma once

#include "BlockPattern.h"
#include "plugin/TidewellAudioProcessor.h"

#include <functional>
#include <vector>

// Runs a processor the way a host does: fixed layout, prepareToPlay with the
// largest block it promises, then processBlock in host-sized blocks over the
// whole input plus a tail, with parameter changes as automation: the block is
// split where a change falls, and the value set before the rest is processed.
struct OfflineRenderer
{
    struct Change
    {
        int sample;  // from the start of the render
        int index;   // parameter index
        float value; // normalised
    };

    double sampleRate = 48000.0;
    BlockPattern blocks = BlockPattern::constant (512);
    int largestBlock = 0; // promised to the processor; 0: the pattern's largest
    bool monoInput = false;
    std::vector<Change> changes;             // in time order
    std::function<void (double)> onProgress; // fraction done, 0..1

    // input: one channel (mono layout) or two. Returns the stereo output,
    // input length plus tailSamples long.
    [[nodiscard]] juce::AudioBuffer<float> render (TidewellAudioProcessor& processor,
                                                   const juce::AudioBuffer<float>& input,
                                                   int tailSamples);
};
