#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// A stepped control drawn as a rounded pill with a text made from the value,
// changed by dragging up and down.
class Spinner : public juce::Slider
{
public:
    Spinner();
    ~Spinner() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Draws the pill of a spinner or spin toggle: the body and the text, in the
    // spinner colours of the given component, brightened while hovered.
    static void paintPill (juce::Graphics& g, const juce::Component& component,
                           bool isHovered, const juce::String& text);

    bool hovered = false;

    // Makes the shown text from the slider's proportion (0 at the minimum, 1 at the maximum).
    std::function<juce::String (double)> textFunction = [] (double proportion) { return juce::String (proportion); };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spinner)
};
