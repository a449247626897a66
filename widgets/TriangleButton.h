#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A filled triangle pointing left or right: the preset bar's arrows.
class TriangleButton : public juce::Button
{
public:
    TriangleButton();
    ~TriangleButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool pointsLeft = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriangleButton)
};
