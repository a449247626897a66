/*
 * Draws a rotary slider as a 270-degree arc split at the current value, an inner ring, and a
 * pointer bar turned with the value. mouseEnter and mouseExit keep the hovered flag, which paint
 * reads to brighten each colour. The constructor hides the text box and sets a 0 to 1 range with
 * no step.
 */
#include "RotaryKnobLs.h"

RotaryKnobLs::RotaryKnobLs()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 70, 25);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRange (0.0, 1.0, 0.0);
}

RotaryKnobLs::~RotaryKnobLs() = default;

// The slider repaints itself on mouse activity, so the new hover state shows
// without a repaint of our own.
void RotaryKnobLs::mouseEnter (const juce::MouseEvent& event)
{
    hovered = true;
    juce::Slider::mouseEnter (event);
}

void RotaryKnobLs::mouseExit (const juce::MouseEvent& event)
{
    hovered = false;
    juce::Slider::mouseExit (event);
}

void RotaryKnobLs::paint (juce::Graphics& g)
{
    // p is the value's proportion of the range. For example, 0.25 on the default 0 to 1 range
    // gives 0.25.
    const auto p = (getValue() - getMinimum()) / (getMaximum() - getMinimum());
    const auto width = getWidth();
    const auto t = lineThickness;

    // Only the width counts: the circle sits at the top of the bounds.
    const auto r1 = (double) (width / 2) - t * 0.5 - 1.0;
    // The inner ring sits 3.5 line thicknesses inside the arc. With width 100 and t 2.5, r1 = 50 -
    // 1.25 - 1 = 47.75 and r2 = 39.
    const auto r2 = r1 - t * 3.5;
    const auto c = width * 0.5;

    const auto pi = juce::MathConstants<double>::pi;
    // Arc angles run clockwise from twelve o'clock, so the sweep runs from -0.75 pi to 0.75 pi,
    // and p = 0.5 gives 0, straight up.
    const auto valueAngle = (p * 1.5 - 0.75) * pi;
    const auto h = t / 300.0;
    // h, a margin scaled by thickness, keeps the pointer just inside both ends of the sweep. The
    // left-side bar turns by -(0.25 - h) pi at p = 0 and by (1.25 - h) pi at p = 1.
    const auto pointerRotation = ((1.5 - 2.0 * h) * p - (0.25 - h)) * pi;

    const juce::PathStrokeType stroke ((float) t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto arcSquare = juce::Rectangle<double> (c - r1, c - r1, 2.0 * r1, 2.0 * r1).toFloat();
    juce::Path path;

    // The track runs from the value to the end of the sweep, and the value arc runs from the start
    // to the value, so the two meet at valueAngle.
    g.setColour (findColour (juce::Slider::trackColourId).brighter (hovered ? 0.1f : 0.0f));
    path.addArc (arcSquare.getX(), arcSquare.getY(), arcSquare.getWidth(), arcSquare.getHeight(),
                 (float) valueAngle, (float) (0.75 * pi), true);
    g.strokePath (path, stroke);
    path.clear();

    g.setColour (findColour (juce::Slider::thumbColourId).brighter (hovered ? 0.2f : 0.0f));
    path.addArc (arcSquare.getX(), arcSquare.getY(), arcSquare.getWidth(), arcSquare.getHeight(),
                 (float) (-0.75 * pi), (float) valueAngle, true);
    g.strokePath (path, stroke);
    path.clear();

    g.setColour (findColour (juce::Slider::backgroundColourId).brighter (hovered ? 0.2f : 0.0f));
    path.addEllipse (juce::Rectangle<double> (c - r2, c - r2, 2.0 * r2, 2.0 * r2).toFloat());
    g.strokePath (path, stroke);
    path.clear();

    // A short bar on the ring's left side, turned into place about the centre.
    path.addLineSegment ({ (float) (c - r2 - t * 0.5 + t / 100.0), (float) c, (float) (c - r2 + 10.0), (float) c },
                         (float) t);
    path.applyTransform (juce::AffineTransform::rotation ((float) pointerRotation, (float) c, (float) c));
    // addLineSegment already gives the bar its thickness as an outline, so it is filled rather
    // than stroked, in the background colour still set.
    g.fillPath (path);
}
