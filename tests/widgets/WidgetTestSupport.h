#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/CustomLookAndFeel.h"

#include <cmath>

namespace widgettest
{
// A parent that carries the editor's look-and-feel, as the editor does for
// its widgets. Declare it before the widgets it holds.
struct Stage : juce::Component
{
    Stage() { setLookAndFeel (&lookAndFeel); }
    ~Stage() override
    {
        removeAllChildren();
        setLookAndFeel (nullptr);
    }

    void hold (juce::Component& widget, juce::Rectangle<int> bounds)
    {
        widget.setBounds (bounds);
        addAndMakeVisible (widget);
    }

    CustomLookAndFeel lookAndFeel;
};

// Paints a component and its children with the software renderer onto a
// transparent image of the component's size.
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

inline juce::Colour pixelAt (const juce::Image& image, double x, double y)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

// The most opaque pixel within `radius` pixels of (x, y): stroked lines cover
// whole pixels only near their middle.
inline juce::Colour strongestNear (const juce::Image& image, double x, double y, int radius = 1)
{
    juce::Colour best = juce::Colours::transparentBlack;

    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
        {
            const auto candidate = pixelAt (image, x + dx, y + dy);

            if (candidate.getAlpha() > best.getAlpha())
                best = candidate;
        }

    return best;
}

inline testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                       << expected.toDisplayString (true);
}

// A mouse event of the main mouse source at the component's centre; needs no display.
inline juce::MouseEvent mouseEventFor (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();

    return { juce::Desktop::getInstance().getMainMouseSource(),
             centre,
             {},
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             centre,
             now,
             1,
             false };
}
}
