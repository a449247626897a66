#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob of the two knob rows: a track arc and a value arc sweeping 270
// degrees, an inner ring and a pointer. Its caption is part of the artwork.
class RotaryKnobLs : public juce::Slider
{
public:
    RotaryKnobLs();
    ~RotaryKnobLs() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    bool hovered = false;
    double lineThickness = 2.5;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnobLs)
};
