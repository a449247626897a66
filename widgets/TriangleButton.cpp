/*
 * Paints a button as a triangle filling its bounds, with its tip at mid-height on the left or
 * right edge as pointsLeft chooses. It uses the label text colour.
 */
#include "TriangleButton.h"

TriangleButton::TriangleButton()
    : juce::Button ({})
{
}

TriangleButton::~TriangleButton() = default;

void TriangleButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto tipY = (float) (getHeight() / 2);

    // Highlighting only raises the alpha from 0.5 to 0.7.
    g.setColour (findColour (juce::Label::textColourId).withAlpha (shouldDrawButtonAsHighlighted ? 0.7f : 0.5f));

    juce::Path triangle;

    if (pointsLeft)
        triangle.addTriangle (width, 0.0f, 0.0f, tipY, width, height);
    else
        triangle.addTriangle (0.0f, 0.0f, width, tipY, 0.0f, height);

    g.fillPath (triangle);
}
