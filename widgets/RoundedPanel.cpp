#include "RoundedPanel.h"

RoundedPanel::RoundedPanel() = default;

RoundedPanel::~RoundedPanel() = default;

void RoundedPanel::paint (juce::Graphics& g)
{
    // Inset by half the outline so that the whole stroke stays inside.
    const auto t = outlineThickness;
    const auto area = juce::Rectangle<double> (t * 0.5, t * 0.5, getWidth() - t, getHeight() - t).toFloat();

    g.setColour (Palette::panelGrey);
    g.fillRoundedRectangle (area, (float) cornerRadius);

    if (t > 0.0)
    {
        g.setColour (outlineColour);
        g.drawRoundedRectangle (area, (float) cornerRadius, (float) t);
    }
}
