#include "LabelButton.h"

#include "Resources.h"

LabelButton::LabelButton()
    : juce::Button ({})
{
}

LabelButton::~LabelButton() = default;

// The events are deliberately not passed to the base: its over-state plays no
// part in this button's look.
void LabelButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void LabelButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void LabelButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setFont (Resources::lightFont (24.0f));
    g.setColour (findColour (juce::Label::textColourId).withAlpha (hovered ? 0.9f : 0.7f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
