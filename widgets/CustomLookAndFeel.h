#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one look-and-feel: the framework's dark scheme with our colour
// table, Open Sans Regular as the default face and flat text-button faces.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    // The framework's fonts for menus and text buttons, in Open Sans Regular.
    juce::Font getPopupMenuFont() override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

private:
    // A font finds its face through the process's default look-and-feel, not
    // through the one that asks for it, so a plain sans-serif font would come
    // out in the system's face: ours is given to it here.
    juce::Font inDefaultFace (const juce::Font& font);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
