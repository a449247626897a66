/*
 * Paints each custom button into an image and checks chosen pixels against colours and alphas
 * derived from the palette. It covers each combination of toggle state and hover or highlight.
 * Every widget is placed in a Stage at given bounds and painted with paintToImage. Hover is driven
 * by calling mouseEnter and mouseExit directly with synthetic events. The spin toggle is compared
 * pixel by pixel with a spinner, and the label button is judged by its most opaque pixel and by
 * the cursor it shows.
 */
#include "WidgetTestSupport.h"

#include "widgets/LabelButton.h"
#include "widgets/Palette.h"
#include "widgets/RoundToggleButton.h"
#include "widgets/SpinToggleButton.h"
#include "widgets/Spinner.h"
#include "widgets/TriangleButton.h"

using namespace widgettest;

// The FREEZE switch, 90 × 90: ring (4, 4, 82, 82) of thickness 6, dot (13, 13, 64, 64).
TEST (RoundToggleButton, RingAndDotAlphasFollowStateAndHover)
{
    struct Case
    {
        bool on, hovered;
        float ringAlpha, dotAlpha;
    };

    // Ring and dot alphas depend only on the toggle state: 0.9 and 0.6 when on, 0.5 and 0.3 when
    // off. Hover changes only the base colour.
    const Case cases[] = { { true, false, 0.9f, 0.6f },
                           { false, false, 0.5f, 0.3f },
                           { true, true, 0.9f, 0.6f },
                           { false, true, 0.5f, 0.3f } };

    for (const auto& c : cases)
    {
        Stage stage;
        RoundToggleButton button;
        stage.hold (button, { 0, 0, 90, 90 });
        button.setToggleState (c.on, juce::dontSendNotification);

        if (c.hovered)
            button.mouseEnter (mouseEventFor (button));

        // This checks that mouseEnter set the button's own hovered flag, which its painting reads.
        ASSERT_EQ (button.hovered, c.hovered);

        // Hover darkens the accent by 0.2 before the alphas are applied.
        const auto base = Palette::accent.darker (c.hovered ? 0.2f : 0.0f);
        const auto image = paintToImage (button);
        const auto label = testing::Message() << "on " << c.on << ", hovered " << c.hovered;

        // Low alphas lose a little of the colour to premultiplication.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (45, 4), base.withAlpha (c.ringAlpha), 4)) << label;
        // The centre (45, 45) lies inside the dot, and (45, 4) lies on the ring's top edge.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (45, 45), base.withAlpha (c.dotAlpha), 4)) << label;
        // Row 10 lies in the gap: the ring covers rows 4 to 9 and the dot starts at 13.
        EXPECT_EQ (image.getPixelAt (45, 10).getAlpha(), 0) << label << ": gap between ring and dot";
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << label;
    }
}

TEST (RoundToggleButton, LeavingRestoresTheColour)
{
    Stage stage;
    RoundToggleButton button;
    stage.hold (button, { 0, 0, 90, 90 });

    button.mouseEnter (mouseEventFor (button));
    button.mouseExit (mouseEventFor (button));

    EXPECT_FALSE (button.hovered);
    // After leaving, the ring is back to the plain accent at the off alpha of 0.5.
    EXPECT_TRUE (coloursMatch (paintToImage (button).getPixelAt (45, 4), Palette::accent.withAlpha (0.5f)));
}

// A spin toggle draws exactly what a spinner showing its current text draws.
TEST (SpinToggleButton, LooksLikeASpinnerShowingItsStateText)
{
    struct Case
    {
        bool on, hovered;
        const char* shown;
    };

    const Case cases[] = { { false, false, "OFF" }, { true, false, "ON" }, { true, true, "ON" } };

    for (const auto& c : cases)
    {
        Stage stage;
        SpinToggleButton toggle;
        Spinner spinner;
        stage.hold (toggle, { 0, 0, 135, 45 });
        // The spinner has the same 135 × 45 size as the toggle, so the two images can be compared
        // pixel by pixel.
        stage.hold (spinner, { 0, 50, 135, 45 });

        // Before any text is set, the toggle shows a dash.
        EXPECT_EQ (toggle.getButtonText(), "-");
        toggle.offText = "OFF";
        toggle.onText = "ON";
        toggle.setToggleState (c.on, juce::dontSendNotification);
        // The spinner always shows the text the toggle is expected to show for its state.
        spinner.textFunction = [&c] (double) { return juce::String (c.shown); };

        if (c.hovered)
        {
            toggle.mouseEnter (mouseEventFor (toggle));
            // The spinner's hover flag is set directly, to match the toggle's mouseEnter.
            spinner.hovered = true;
        }

        const auto toggleImage = paintToImage (toggle);
        const auto spinnerImage = paintToImage (spinner);
        int differing = 0;

        // Differing pixels are counted rather than asserted one by one, so a failure reports how
        // many differ.
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 135; ++x)
                differing += toggleImage.getPixelAt (x, y) != spinnerImage.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << c.shown << (c.hovered ? ", hovered" : "");
    }
}

// The preset arrows are 18 × 20; an arrow 21 high keeps its tip at y = 10.
TEST (TriangleButton, TipSitsAtHalfTheHeightRoundedDown)
{
    struct Case
    {
        bool pointsLeft, highlighted;
        int height;
    };

    // Heights 20 and 21 check how an odd height rounds the tip's row. Highlight is given by
    // buttonOver.
    const Case cases[] = { { false, false, 20 }, { true, false, 20 }, { true, true, 20 }, { false, false, 21 }, { true, true, 21 } };

    for (const auto& c : cases)
    {
        Stage stage;
        TriangleButton arrow;
        stage.hold (arrow, { 0, 0, 18, c.height });
        arrow.pointsLeft = c.pointsLeft;

        if (c.highlighted)
            arrow.setState (juce::Button::buttonOver);

        const auto image = paintToImage (arrow);
        const auto label = testing::Message() << (c.pointsLeft ? "left" : "right") << ", height " << c.height;

        // The flat base is the column on the far side from the tip: x 17 for a left arrow, x 0 for
        // a right one.
        const auto baseX = c.pointsLeft ? 17 : 0;
        const auto tipX = c.pointsLeft ? 1 : 16;

        // Highlight raises the white from alpha 0.5 to 0.7.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (baseX, c.height / 2), juce::Colours::white.withAlpha (c.highlighted ? 0.7f : 0.5f), 4))
            << label;
        // Next to the tip, the top and bottom rows stay empty because the triangle narrows to a
        // point there.
        EXPECT_EQ (image.getPixelAt (tipX, 1).getAlpha(), 0) << label;
        EXPECT_EQ (image.getPixelAt (tipX, c.height - 2).getAlpha(), 0) << label;

        // Next to the tip, the rows just above and below y = H / 2 are covered
        // about alike; a tip at H / 2 in floating point would leave the row
        // above it a third covered for H = 21.
        const auto above = image.getPixelAt (tipX, c.height / 2 - 1).getAlpha();
        // For H = 21, integer H / 2 = 10, so the rows compared are 9 and 10.
        const auto below = image.getPixelAt (tipX, c.height / 2).getAlpha();
        EXPECT_GT (above, 0) << label;
        EXPECT_NEAR (above, below, 20) << label;
    }
}

TEST (LabelButton, HoverRaisesAlphaAndShowsThePointingHand)
{
    Stage stage;
    LabelButton link;
    stage.hold (link, { 0, 0, 240, 34 });
    link.setButtonText ("larkspire");
    link.setColour (juce::Label::textColourId, juce::Colours::white);

    // This finds the most opaque pixel of the painted link, which is its text colour at the
    // current alpha.
    const auto strongest = [&link] {
        const auto image = paintToImage (link);
        juce::Colour best = juce::Colours::transparentBlack;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);

        return best;
    };

    const auto normal = strongest();
    link.mouseEnter (mouseEventFor (link));
    const auto hovered = strongest();

    EXPECT_TRUE (link.hovered);
    // Hover is tracked in the link's own flag, and the button's over state is left unchanged.
    EXPECT_FALSE (link.isOver()) << "the base's over-state is left alone";
    EXPECT_TRUE (link.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    // Alpha is dropped before comparing, so the text must be white at whatever opacity it is
    // drawn.
    EXPECT_TRUE (coloursMatch (normal.withAlpha ((juce::uint8) 255), juce::Colours::white));
    // The ratio of hovered to normal alpha should be 0.9 / 0.7 ≈ 1.29, within 0.03.
    EXPECT_NEAR (hovered.getAlpha() / (double) normal.getAlpha(), 0.9 / 0.7, 0.03);

    link.mouseExit (mouseEventFor (link));
    EXPECT_FALSE (link.hovered);
    EXPECT_TRUE (link.getMouseCursor() == juce::MouseCursor::NormalCursor);
    // After leaving, the strongest alpha returns exactly to its value before hover.
    EXPECT_EQ (strongest().getAlpha(), normal.getAlpha());
}
