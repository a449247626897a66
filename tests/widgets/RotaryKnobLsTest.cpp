#include "WidgetTestSupport.h"

#include "widgets/Palette.h"
#include "widgets/RotaryKnobLs.h"

using namespace widgettest;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// The editor's knob: 95 × 85, line 2.5, so centre 47.5, arc radius 44.75, ring radius 36.
constexpr double centre = 47.5;
constexpr double arcRadius = 44.75;
constexpr double ringRadius = 36.0;

// A point at a distance from the centre, at an angle clockwise from twelve o'clock.
juce::Point<double> polar (double distance, double angle)
{
    return { centre + distance * std::sin (angle), centre - distance * std::cos (angle) };
}

juce::Colour strongestAt (const juce::Image& image, double distance, double angle)
{
    const auto point = polar (distance, angle);
    return strongestNear (image, point.x, point.y);
}

struct KnobFixture : testing::Test
{
    juce::Image paintAt (double value)
    {
        knob.setValue (value, juce::dontSendNotification);
        return paintToImage (knob);
    }

    Stage stage;
    RotaryKnobLs knob;

    KnobFixture() { stage.hold (knob, { 0, 0, 95, 85 }); }
};

struct ArcColours
{
    juce::Colour track, value, ring;
};

// Functions rather than constants: the palette is itself initialised at start-up.
ArcColours normal() { return { Palette::paleSlate, Palette::accent, Palette::darkSlate }; }

ArcColours brightened()
{
    return { Palette::paleSlate.brighter (0.1f), Palette::accent.brighter (0.2f), Palette::darkSlate.brighter (0.2f) };
}

// Along the outer circle the value arc runs from seven-thirty to the value's
// angle and the track arc on to four-thirty; the bottom stays open.
void expectArcs (const juce::Image& image, double p, const ArcColours& colours)
{
    const auto valueAngle = (p * 1.5 - 0.75) * pi;

    for (const auto angle : { -0.7 * pi, -0.4 * pi, -0.1 * pi, 0.1 * pi, 0.4 * pi, 0.7 * pi })
    {
        const auto expected = angle < valueAngle ? colours.value : colours.track;
        EXPECT_TRUE (coloursMatch (strongestAt (image, arcRadius, angle), expected))
            << "p " << p << ", angle " << angle / pi << " pi";
    }

    EXPECT_EQ (strongestAt (image, arcRadius, pi).getAlpha(), 0) << "p " << p << ": gap at six o'clock";
    EXPECT_TRUE (coloursMatch (strongestAt (image, ringRadius, pi), colours.ring)) << "p " << p;
}
}

TEST_F (KnobFixture, ArcsSplitAtTheValue)
{
    for (const auto p : { 0.0, 0.5, 1.0 })
        expectArcs (paintAt (p), p, normal());
}

TEST_F (KnobFixture, HoverBrightensEveryPartAndLeavingRestoresThem)
{
    knob.mouseEnter (mouseEventFor (knob));
    EXPECT_TRUE (knob.hovered);

    for (const auto p : { 0.0, 0.5, 1.0 })
        expectArcs (paintAt (p), p, brightened());

    knob.mouseExit (mouseEventFor (knob));
    EXPECT_FALSE (knob.hovered);
    expectArcs (paintAt (0.5), 0.5, normal());
}

// The pointer reaches from the ring 10 pixels inwards; its sweep is the arcs'
// narrowed by h pi at each end, h = line / 300.
TEST_F (KnobFixture, PointerFollowsTheProportion)
{
    struct Case
    {
        double minimum, maximum, skew, value, angle;
    };

    constexpr double h = 2.5 / 300.0;
    const Case cases[] = {
        { 0.0, 1.0, 1.0, 0.0, (-0.75 + h) * pi },
        { 0.0, 1.0, 1.0, 0.5, 0.0 },
        { 0.0, 1.0, 1.0, 1.0, (0.75 - h) * pi },
        { 0.0, 1.0, 1.0, 0.25, (-0.375 + 0.5 * h) * pi },
        // The proportion is linear in the value: the slider's skew plays no part.
        { 20.0, 2000.0, 0.3, 1010.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        knob.setRange (c.minimum, c.maximum, 0.0);
        knob.setSkewFactor (c.skew);
        const auto image = paintAt (c.value);

        EXPECT_TRUE (coloursMatch (strongestAt (image, 30.0, c.angle), Palette::darkSlate)) << "value " << c.value;
        EXPECT_EQ (strongestAt (image, 30.0, c.angle + pi).getAlpha(), 0) << "value " << c.value;
        EXPECT_EQ (strongestAt (image, 30.0, c.angle + 0.5 * pi).getAlpha(), 0) << "value " << c.value;
    }
}

TEST_F (KnobFixture, DrawingDependsOnTheWidthOnly)
{
    knob.setValue (0.3, juce::dontSendNotification);
    const auto short85 = paintToImage (knob);

    knob.setSize (95, 95);
    const auto square = paintToImage (knob);

    for (int y = 0; y < 85; ++y)
        for (int x = 0; x < 95; ++x)
            ASSERT_EQ (short85.getPixelAt (x, y), square.getPixelAt (x, y)) << x << ", " << y;

    // Nothing is drawn outside the circle's square, and no body fills it.
    EXPECT_EQ (square.getPixelAt (1, 93).getAlpha(), 0);
    EXPECT_EQ (square.getPixelAt (47, 60).getAlpha(), 0);
}
