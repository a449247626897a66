/*
 * Sets up the editor's look-and-feel. The constructor fills the colour table for sliders,
 * spinners, round toggles, popup menus, text buttons and text editors, and installs the bundled
 * regular face as the default sans-serif typeface. Text buttons are drawn as flat rounded
 * rectangles whose colour reflects focus, enabled state, hover and press. Menu and button fonts
 * come from the base class and are rebuilt in this look-and-feel's own typeface.
 */
#include "CustomLookAndFeel.h"

#include "Palette.h"
#include "Resources.h"
#include "WidgetColourIds.h"

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::Slider::backgroundColourId, Palette::darkSlate);
    setColour (juce::Slider::trackColourId, Palette::paleSlate);
    setColour (juce::Slider::thumbColourId, Palette::accent);

    // Installed before any font is requested, so inDefaultFace finds this typeface.
    setDefaultSansSerifTypeface (Resources::makeTypeface (Resources::Face::regular));

    setColour (spinnerBackgroundColourId, Palette::accent);
    setColour (spinnerTextColourId, Palette::softWhite);
    setColour (roundToggleColourId, Palette::accent);

    setColour (juce::PopupMenu::backgroundColourId, Palette::panelGrey);
    setColour (juce::PopupMenu::textColourId, Palette::charcoal);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::midGrey);

    setColour (juce::TextButton::buttonColourId, Palette::deepTeal);
    setColour (juce::TextButton::textColourOffId, Palette::offWhite);

    setColour (juce::TextEditor::outlineColourId, Palette::deepTeal);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::deepTeal);
    setColour (juce::TextEditor::textColourId, Palette::charcoal);
    setColour (juce::TextEditor::backgroundColourId, Palette::offWhite);
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                              juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted,
                                              bool shouldDrawButtonAsDown)
{
    // Inset by half a pixel so the anti-aliased edge stays inside the button's bounds.
    auto area = button.getLocalBounds().toFloat().reduced (0.5f);

    // A button with keyboard focus is more saturated (1.3) than one without (0.9). A disabled
    // button is drawn at half opacity.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressing shifts the colour more (0.2) than hovering (0.05). A pressed button uses only the
    // pressed shift.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    // Flat and always fully rounded: no outline, even for connected buttons.
    g.setColour (colour);
    g.fillRoundedRectangle (area, 2.0f);
}

juce::Font CustomLookAndFeel::inDefaultFace (const juce::Font& font)
{
    // Only the height is copied into the new font; other properties of the base font are not
    // carried over.
    juce::Font ours (getTypefaceForFont (font));
    ours.setHeight (font.getHeight());
    return ours;
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return inDefaultFace (LookAndFeel_V4::getPopupMenuFont());
}

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return inDefaultFace (LookAndFeel_V4::getTextButtonFont (button, buttonHeight));
}
