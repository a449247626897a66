#include "Spinner.h"

#include "Resources.h"
#include "WidgetColourIds.h"

Spinner::Spinner()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 70, 25);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRange (0.0, 1.0, 0.0);
}

Spinner::~Spinner() = default;

// The slider repaints itself on mouse activity, so the new hover state shows
// without a repaint of our own.
void Spinner::mouseEnter (const juce::MouseEvent& event)
{
    hovered = true;
    juce::Slider::mouseEnter (event);
}

void Spinner::mouseExit (const juce::MouseEvent& event)
{
    hovered = false;
    juce::Slider::mouseExit (event);
}

void Spinner::paint (juce::Graphics& g)
{
    const auto p = (getValue() - getMinimum()) / (getMaximum() - getMinimum());
    paintPill (g, *this, hovered, textFunction (p));
}

void Spinner::paintPill (juce::Graphics& g, const juce::Component& component,
                         bool isHovered, const juce::String& text)
{
    const auto width = component.getWidth();
    const auto height = component.getHeight();

    g.setColour (component.findColour (spinnerBackgroundColourId).brighter (isHovered ? 0.2f : 0.0f));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) (width - 2), (float) (height - 2), 20.0f);

    // The text box sits 2 pixels right of the body and may reach past its
    // right edge; long texts end in an ellipsis.
    g.setColour (component.findColour (spinnerTextColourId).brighter (isHovered ? 0.3f : 0.0f));
    g.setFont (Resources::regularFont ((float) (height / 24.0 * 16.0)));
    g.drawText (text, 2, 0, width, height, juce::Justification::centred, true);
}
