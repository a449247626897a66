#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch that looks like a spinner and shows an on or off text.
class SpinToggleButton : public juce::ToggleButton
{
public:
    SpinToggleButton();
    ~SpinToggleButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool hovered = false;
    juce::String offText { "Off" };
    juce::String onText { "On" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpinToggleButton)
};
