#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch drawn as a ring with a dot inside, both stronger when on.
class RoundToggleButton : public juce::ToggleButton
{
public:
    RoundToggleButton();
    ~RoundToggleButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundToggleButton)
};
