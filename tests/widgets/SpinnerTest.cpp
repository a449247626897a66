/*
 * Checks how the spinner paints: the accent-coloured rounded body and its hover brightening, the
 * text taken from the value's proportion of the range, and the centring and ellipsis of that text.
 * Each test paints the spinner to an image and reads individual pixels, or the box that the pixels
 * of an opaque colour cover. The fixture places the spinner inside a stage that carries the custom
 * look-and-feel, so painting uses the same colours and fonts as in the editor.
 */
#include "WidgetTestSupport.h"

#include "widgets/Palette.h"
#include "widgets/Spinner.h"
#include "widgets/WidgetColourIds.h"

using namespace widgettest;

namespace
{
struct SpinnerFixture : testing::Test
{
    // The spinner is 135 by 45 pixels, so every pixel position in the tests lies inside that box.
    // The stage is declared before the spinner, as its header asks.
    SpinnerFixture() { stage.hold (spinner, { 0, 0, 135, 45 }); }

    Stage stage;
    Spinner spinner;
};

// The pixels drawn in the given opaque colour, as a box.
juce::Rectangle<int> extentOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> within)
{
    // The box starts empty, and the first matching pixel replaces it rather than being joined to
    // it.
    juce::Rectangle<int> extent;

    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                extent = extent.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : extent.getUnion ({ x, y, 1, 1 });

    return extent;
}
}

TEST_F (SpinnerFixture, BodyIsARoundedPillThatBrightensOnHover)
{
    auto image = paintToImage (spinner);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (8, 22), Palette::accent));
    EXPECT_EQ (image.getPixelAt (0, 22).getAlpha(), 0) << "the body starts 1 pixel in";
    EXPECT_LT (image.getPixelAt (2, 2).getAlpha(), 64) << "rounded corner";

    spinner.mouseEnter (mouseEventFor (spinner));
    image = paintToImage (spinner);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (8, 22), Palette::accent.brighter (0.2f)));

    spinner.mouseExit (mouseEventFor (spinner));
    image = paintToImage (spinner);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (8, 22), Palette::accent));
}

TEST_F (SpinnerFixture, TextComesFromTheProportionNotTheValue)
{
    // The default text function formats the proportion itself.
    EXPECT_EQ (spinner.textFunction (0.5), juce::String (0.5));

    double seen = -1.0;
    // With a range of 1 to 13, the value 4 lies at (4 - 1) / (13 - 1) = 0.25 of the range, which
    // is the figure the text function must receive.
    spinner.setRange (1.0, 13.0, 1.0);
    spinner.setValue (4.0, juce::dontSendNotification);
    spinner.textFunction = [&seen] (double proportion) {
        seen = proportion;
        return juce::String ("4");
    };

    paintToImage (spinner);
    EXPECT_DOUBLE_EQ (seen, 0.25);
}

// Colours set on the spinner itself win over the look-and-feel's; opaque ones
// make the text's pixels easy to find.
TEST_F (SpinnerFixture, TextIsCentredAndLongTextEndsInAnEllipsis)
{
    const auto ink = juce::Colour (0xffff0000);
    spinner.setColour (spinnerTextColourId, ink);
    spinner.setColour (spinnerBackgroundColourId, juce::Colour (0xff0000ff));

    spinner.textFunction = [] (double) { return juce::String ("WW"); };
    auto image = paintToImage (spinner);
    // The background colour set on the spinner fills the body at the point the first test samples.
    EXPECT_EQ (image.getPixelAt (8, 22), juce::Colour (0xff0000ff));

    const auto shortText = extentOf (image, ink, image.getBounds());
    ASSERT_FALSE (shortText.isEmpty());
    // The text centre should sit near 2 + 67 = 69 pixels.
    EXPECT_NEAR (shortText.getCentreX(), 2 + 135 / 2, 2) << "centred in the box shifted 2 pixels right";
    EXPECT_NEAR (shortText.getCentreY(), 22, 3);
    EXPECT_GT (shortText.getHeight(), 14) << "text height 30 for a spinner 45 high";

    // The last glyphs of a cut text are the ellipsis dots, far lower than capitals.
    spinner.textFunction = [] (double) { return juce::String ("WWWWWWWWWWWW"); };
    image = paintToImage (spinner);
    const auto longText = extentOf (image, ink, image.getBounds());
    ASSERT_FALSE (longText.isEmpty());
    EXPECT_LE (longText.getRight(), 137);

    // The tail box covers the last 6 pixel columns of the long text, where the ellipsis dots
    // should be.
    const auto tail = extentOf (image, ink, longText.withLeft (longText.getRight() - 6));
    EXPECT_LT (tail.getHeight(), 6);
}
