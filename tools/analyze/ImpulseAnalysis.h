#pragma once

#include "ImpulseReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Room-acoustic measures of an impulse response: octave-band and broadband
// decay times from the backward-integrated energy decay (EDT fitted over
// 0..-10 dB, T20 over -5..-25 dB and T30 over -5..-35 dB, each extrapolated to
// 60 dB), the first arrival, levels, the stereo correlation of the tail, the
// echo density after the first arrival and the coloration of the late tail.
// Stereo responses are measured on the energy of both channels together.
class ImpulseAnalysis
{
public:
    static constexpr std::array<double, 7> bandCentres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

    // The levels of the decay curve, in dB, between which each time is fitted.
    struct FitRange
    {
        double upperDb, lowerDb;
    };

    static constexpr FitRange edtRange { 0.0, -10.0 };
    static constexpr FitRange t20Range { -5.0, -25.0 };
    static constexpr FitRange t30Range { -5.0, -35.0 };

    // A fit needs the decay curve to reach this far below its lower end
    // before the noise or the end of the response takes over.
    static constexpr double fitMarginDb = 10.0;

    // A response whose last quarter is less than this below its first
    // quarter (after the onset) does not decay.
    static constexpr double leastDecayDb = 10.0;

    // The first arrival is the first sample within this of the peak.
    static constexpr double onsetBelowPeakDb = 20.0;

    // The tail starts this long after the first arrival.
    static constexpr double tailStartSeconds = 0.08;

    [[nodiscard]] static ImpulseReport analyse (const juce::AudioBuffer<float>& response, double sampleRate);

    // "125Hz", "1kHz", or "broadband" for 0.
    [[nodiscard]] static juce::String bandLabel (double centreHz);
};
