#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text-only link button. Its look follows its own hover flag, not the
// button's over-state.
class LabelButton : public juce::Button
{
public:
    LabelButton();
    ~LabelButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelButton)
};
