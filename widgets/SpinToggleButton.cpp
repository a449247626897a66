#include "SpinToggleButton.h"

#include "Spinner.h"

// The name is never drawn; only offText and onText are.
SpinToggleButton::SpinToggleButton()
    : juce::ToggleButton ("-")
{
}

SpinToggleButton::~SpinToggleButton() = default;

// The base handlers update the over-state, which repaints the button.
void SpinToggleButton::mouseEnter (const juce::MouseEvent& event)
{
    hovered = true;
    juce::ToggleButton::mouseEnter (event);
}

void SpinToggleButton::mouseExit (const juce::MouseEvent& event)
{
    hovered = false;
    juce::ToggleButton::mouseExit (event);
}

void SpinToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    Spinner::paintPill (g, *this, hovered, getToggleState() ? onText : offText);
}
