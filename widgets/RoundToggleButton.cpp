/*
 * Draws a toggle button as an outlined ring with a filled dot, both in roundToggleColourId. Both
 * are more opaque when on and darker while the hovered flag set by the mouse handlers is true.
 */
#include "RoundToggleButton.h"

#include "WidgetColourIds.h"

RoundToggleButton::RoundToggleButton() = default;

RoundToggleButton::~RoundToggleButton() = default;

// The base handlers update the over-state, which repaints the button.
void RoundToggleButton::mouseEnter (const juce::MouseEvent& event)
{
    hovered = true;
    juce::ToggleButton::mouseEnter (event);
}

void RoundToggleButton::mouseExit (const juce::MouseEvent& event)
{
    hovered = false;
    juce::ToggleButton::mouseExit (event);
}

void RoundToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    const auto base = findColour (roundToggleColourId).darker (hovered ? 0.2f : 0.0f);
    // The stroke scales with the width, so a 30 pixel button gets a 2 pixel ring.
    const auto t = getWidth() / 15.0;

    // The inset is half the stroke plus a pixel, so the ring stays inside the bounds.
    const auto ring = getLocalBounds().toFloat().reduced ((float) (t * 0.5 + 1.0));

    g.setColour (base.withAlpha (on ? 0.9f : 0.5f));
    g.drawEllipse (ring, (float) t);

    g.setColour (base.withAlpha (on ? 0.6f : 0.3f));
    g.fillEllipse (ring.reduced ((float) (t * 1.5)));
}
