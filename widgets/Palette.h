#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's own colours. Everything the widgets and the editor draw comes
// from here or from the framework's white.
struct Palette
{
    static const juce::Colour offWhite;
    static const juce::Colour softWhite;
    static const juce::Colour accent;
    static const juce::Colour paleSlate;
    static const juce::Colour darkSlate;
    static const juce::Colour deepTeal;
    static const juce::Colour panelGrey;
    static const juce::Colour charcoal;
    static const juce::Colour midGrey;
};
