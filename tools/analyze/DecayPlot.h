#pragma once

#include "ImpulseReport.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// One picture of an impulse response: the energy decay curve of every octave
// band and of the whole response above a spectrogram on the same time axis,
// with a legend of the decay times and a colour scale. Drawn with the
// software renderer, so it needs no display.
class DecayPlot
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 800;

    // The lowest level the decay panel shows.
    static constexpr double floorDb = -80.0;

    [[nodiscard]] static juce::Image draw (const ImpulseReport& report, const juce::AudioBuffer<float>& response,
                                           const juce::String& title,
                                           int width = defaultWidth, int height = defaultHeight);

    // The time the panels span: until every measured curve has left the
    // decay panel, rounded up to a tick, at most the whole response.
    [[nodiscard]] static double timeSpan (const ImpulseReport& report);

    // Writes a PNG through a temporary file, so a failed write leaves no
    // partial picture behind.
    static bool writePng (const juce::Image& image, const juce::File& file);
};
