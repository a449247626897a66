#pragma once

#include "plugin/TidewellAudioProcessor.h"

#include <functional>

// Runs a processor the way a host does: fixed layout, prepareToPlay, then
// processBlock in host-sized blocks over the whole input plus a tail.
struct OfflineRenderer
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool monoInput = false;
    std::function<void (double)> onProgress;   // fraction done, 0..1

    // input: one channel (mono layout) or two. Returns the stereo output,
    // input length plus tailSamples long.
    [[nodiscard]] juce::AudioBuffer<float> render (TidewellAudioProcessor& processor,
                                                   const juce::AudioBuffer<float>& input,
                                                   int tailSamples) const;
};
