/*
 * Checks the custom look-and-feel and the embedded resources against the palette. It covers which
 * colour each colour id resolves to, which typeface fonts use, the size of the background picture
 * and how a framework text button's face is painted in each state. Each look-and-feel test builds
 * a fresh CustomLookAndFeel and queries it directly or paints a juce::TextButton in a Stage.
 */
#include "WidgetTestSupport.h"

#include "widgets/Palette.h"
#include "widgets/Resources.h"

using namespace widgettest;

TEST (Palette, SoftColoursKeepTheirChannelsAndTakeAlpha230)
{
    // Alpha 0.9 of 255 is 229.5, which is stored as 230, 0xe6. softWhite already carries it, and
    // paleSlate takes it from withAlpha, keeping its channels.
    EXPECT_EQ (Palette::softWhite.getARGB(), 0xe6ffffffu);
    EXPECT_EQ (Palette::paleSlate.withAlpha (0.9f).getARGB(), 0xe6d5dee0u);
}

TEST (CustomLookAndFeel, ColourTableComesFromThePalette)
{
    struct Entry
    {
        int id;
        juce::Colour colour;
    };

    // Each entry pairs a colour id with the palette colour the look-and-feel must return for it.
    // Several ids share accent or deepTeal.
    const Entry table[] = {
        { 0x1001200, Palette::darkSlate },
        { 0x1001310, Palette::paleSlate },
        { 0x1001300, Palette::accent },
        { 0x200001, Palette::accent },
        { 0x200002, Palette::softWhite },
        { 0x200003, Palette::accent },
        { 0x1000700, Palette::panelGrey },
        { 0x1000600, Palette::charcoal },
        { 0x1000900, Palette::midGrey },
        { 0x1000100, Palette::deepTeal },
        { 0x1000102, Palette::offWhite },
        { 0x1000205, Palette::deepTeal },
        { 0x1000206, Palette::deepTeal },
        { 0x1000201, Palette::charcoal },
        { 0x1000200, Palette::offWhite },
    };

    CustomLookAndFeel lookAndFeel;

    for (const auto& entry : table)
        EXPECT_EQ (lookAndFeel.findColour (entry.id), entry.colour) << "colour id 0x" << juce::String::toHexString (entry.id);

    // Ids outside the table keep the dark scheme's values.
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
}

TEST (CustomLookAndFeel, DefaultFaceIsOpenSansRegular)
{
    CustomLookAndFeel lookAndFeel;
    // A plain 20-high font with no face named resolves to the default face.
    const auto typeface = lookAndFeel.getTypefaceForFont (juce::Font (20.0f));

    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Open Sans");
    EXPECT_EQ (typeface->getStyle(), "Regular");

    // Framework-drawn text resolves its face through the default look-and-feel,
    // not this one: the text buttons' font carries the face itself.
    juce::TextButton button ("Save");
    // The button font must carry this same typeface object, compared by pointer.
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 25).getTypefacePtr(), typeface);
}

TEST (Resources, FontsComeFromTheEmbeddedFacesAtTheGivenHeight)
{
    const auto light = Resources::lightFont (24.0f);
    const auto regular = Resources::regularFont (16.0f);

    EXPECT_EQ (light.getTypefacePtr()->getStyle(), "Light");
    EXPECT_EQ (regular.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (light.getTypefacePtr()->getName(), "Open Sans");
    EXPECT_FLOAT_EQ (light.getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (regular.getHeight(), 16.0f);
    EXPECT_FALSE (light.isBold());
}

TEST (Resources, BackgroundIsAnOpaquePictureOf1062By898)
{
    const auto background = juce::ImageFileFormat::loadFrom (BinaryData::bg100_png, (size_t) BinaryData::bg100_pngSize);

    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (background.getWidth(), 1062);
    EXPECT_EQ (background.getHeight(), 898);
    // With no alpha channel, the picture has no transparent areas.
    EXPECT_FALSE (background.hasAlphaChannel());
}

// The face of a framework text button: flat, corner radius 2, no outline.
TEST (CustomLookAndFeel, TextButtonFaceIsFlatDeepTeal)
{
    struct Case
    {
        juce::Button::ButtonState state;
        float overlay;
    };

    // Over and down lay white at alpha 0.05 and 0.2 over the face, and normal lays nothing.
    const Case cases[] = { { juce::Button::buttonNormal, 0.0f },
                           { juce::Button::buttonOver, 0.05f },
                           { juce::Button::buttonDown, 0.2f } };

    // The face is deep teal with its saturation scaled by 0.9.
    const auto face = Palette::deepTeal.withMultipliedSaturation (0.9f);

    for (const auto& c : cases)
    {
        Stage stage;
        juce::TextButton button;
        stage.hold (button, { 0, 0, 100, 25 });
        button.setState (c.state);

        const auto image = paintToImage (button);
        const auto expected = c.overlay > 0.0f ? face.overlaidWith (juce::Colours::white.withAlpha (c.overlay)) : face;

        // (50, 12) is the middle of the 100 × 25 button, well away from its edges.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 12), expected, 1)) << "state " << (int) c.state;

        // The face is inset by half a pixel, and a small corner radius leaves
        // the pixel next to the corner covered.
        EXPECT_NEAR (image.getPixelAt (50, 0).getAlpha(), 128, 3);
        // Pixel (1, 1) is nearly fully covered, which shows that the corner radius is small.
        EXPECT_GT (image.getPixelAt (1, 1).getAlpha(), 240);
        // The bottom row, with alpha dropped, matches the face rather than an outline colour.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 24).withAlpha ((juce::uint8) 255), expected.withAlpha ((juce::uint8) 255), 3))
            << "no outline along the edge";
    }
}
