#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few seconds of stereo test material made in code, so that the reverb can
// be heard without any file: plucked notes, a sustained chord that stops
// abruptly, and short noise bursts, with room after each to hear the tail.
[[nodiscard]] juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
