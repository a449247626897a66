#pragma once

#include "ImpulseReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Whether a late tail sounds like noise or rings: its spectral flatness and
// its strongest narrow peaks, from Hann-windowed frames of about 170 ms that
// overlap by half, between 100 Hz and 10 kHz.
//
// - Flatness is the geometric over the arithmetic mean of each frame's power
//   spectrum divided by its own third-octave average, so that the overall
//   tone colour (a dark or a bright tail) does not count, only the fine
//   structure: Gaussian noise reads about 0.56, a tail of separate ringing
//   modes near 0. Frames count by their energy, as ears weigh them.
// - A peak is the height, in dB, of the tail's summed power spectrum above
//   its running median over a third of an octave.
class TailColoration
{
public:
    static constexpr double frameSeconds = 0.17;
    static constexpr double lowestHz = 100.0;
    static constexpr double highestHz = 10000.0;
    static constexpr int numPeaks = 3;

    // Where the tail is measured, after the first arrival.
    static constexpr double tailBeginSeconds = 0.5;
    static constexpr double tailEndSeconds = 2.0;

    // The samples begin..end of the response; nothing when they hold less
    // than one frame or no energy.
    [[nodiscard]] static std::optional<TailColorationReport> measure (const juce::AudioBuffer<float>& response,
                                                                      double sampleRate, int begin, int end);
};
