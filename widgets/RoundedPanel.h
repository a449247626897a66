#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Palette.h"

// A light rounded rectangle with an outline; the face is always panelGrey.
class RoundedPanel : public juce::Component
{
public:
    RoundedPanel();
    ~RoundedPanel() override;

    void paint (juce::Graphics& g) override;

    juce::Colour outlineColour = Palette::charcoal;
    double outlineThickness = 2.0; // 0 or less draws no outline
    double cornerRadius = 10.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedPanel)
};
