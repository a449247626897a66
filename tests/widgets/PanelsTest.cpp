/*
 * Checks the panel widgets. For RoundedPanel it covers fill, outline and corners. For InputDialog
 * it covers the layout of the button row and text field, the callbacks and the painted title. For
 * ModalOverlay it covers dimming, centring, click-to-hide and replacing the content.
 * InputDialog::show rebuilds the buttons on each call, so the tests call it repeatedly and check
 * that old buttons are deleted and the row is recentred for the dialog's current width. The
 * overlay tests share a fixture that puts a 100 × 60 panel into a 300 × 200 overlay.
 */
#include "WidgetTestSupport.h"

#include "widgets/InputDialog.h"
#include "widgets/ModalOverlay.h"
#include "widgets/Palette.h"
#include "widgets/RoundedPanel.h"

using namespace widgettest;

TEST (RoundedPanel, FaceOutlineAndCorners)
{
    struct Case
    {
        double thickness;
        juce::Colour topEdge; // the pixel in the middle of the top row
    };

    // With thickness 2, the middle of the top row is the charcoal outline. With thickness 0 there
    // is no outline, and the face reaches the edge.
    const Case cases[] = { { 2.0, Palette::charcoal }, { 0.0, Palette::panelGrey } };

    for (const auto& c : cases)
    {
        RoundedPanel panel;
        panel.setSize (160, 100);
        panel.outlineThickness = c.thickness;

        const auto image = paintToImage (panel);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (80, 50), Palette::panelGrey)) << c.thickness;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (80, 0), c.topEdge)) << c.thickness;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << c.thickness << ": rounded corner";
        // (1, 1) is still outside a corner of radius 10.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << c.thickness << ": radius 10";
    }
}

namespace
{
std::vector<int> buttonXs (const InputDialog& dialog)
{
    std::vector<int> xs;

    for (const auto& button : dialog.buttons)
        xs.push_back (button->getX());

    return xs;
}

// This callback ignores its arguments, for tests that never click a button.
const InputDialog::Callback ignore = [] (std::string, int) {};
}

TEST (InputDialog, ShowReplacesTheButtonsAndCentresTheRow)
{
    InputDialog dialog;
    ASSERT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 450, 200));

    dialog.show ("Save preset as", { "Save" }, ignore);
    // A SafePointer becomes null once the button it watches is deleted, which the next show must
    // do.
    juce::Component::SafePointer<juce::TextButton> first (dialog.buttons.front().get());
    // One 100-wide button on a 450-wide dialog starts at (450 - 100) / 2 = 175.
    EXPECT_EQ (buttonXs (dialog), std::vector<int> ({ 175 }));

    dialog.show ("Pick one", { "One", "Two", "Three" }, ignore);
    EXPECT_EQ (first.getComponent(), nullptr) << "the old button is deleted";
    // Three 100-wide buttons with 15-pixel gaps span 330. They start at (450 - 330) / 2 = 60, then
    // 175 and 290.
    EXPECT_EQ (buttonXs (dialog), std::vector<int> ({ 60, 175, 290 }));
    // Four children: three buttons plus the text field.
    EXPECT_EQ (dialog.getNumChildComponents(), 4);

    for (const auto& button : dialog.buttons)
    {
        EXPECT_EQ (button->getParentComponent(), &dialog);
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->getY(), 160);
        EXPECT_EQ (button->getWidth(), 100);
        EXPECT_EQ (button->getHeight(), 25);
    }

    EXPECT_EQ (dialog.buttons[2]->getButtonText(), "Three");
    EXPECT_EQ (dialog.buttons[2]->getName(), "Three");
    // The 400-wide field is centred at (450 - 400) / 2 = 25 and sits at y 70.
    EXPECT_EQ (dialog.textEditor.getBounds(), juce::Rectangle<int> (25, 70, 400, 25));
}

TEST (InputDialog, NarrowDialogLetsTheRowStickOutOnBothSides)
{
    InputDialog dialog;
    dialog.setSize (200, 120);
    dialog.show ("Name", { "Save", "Cancel" }, ignore);

    // Two buttons span 215. (200 - 215) / 2 is -7.5, which integer division truncates to -7, and
    // -7 + 115 = 107. The row is allowed to overhang both sides.
    EXPECT_EQ (buttonXs (dialog), std::vector<int> ({ -7, 107 }));
    // The row sits 40 above the bottom: 120 - 40 = 80, just as 200 - 40 = 160 for the default
    // height.
    EXPECT_EQ (dialog.buttons[0]->getY(), 80);
    // The field keeps its 400 width and is centred at (200 - 400) / 2 = -100.
    EXPECT_EQ (dialog.textEditor.getBounds(), juce::Rectangle<int> (-100, 70, 400, 25));

    dialog.show ("Name", {}, ignore);
    EXPECT_TRUE (dialog.buttons.empty());
    EXPECT_EQ (dialog.getNumChildComponents(), 1) << "only the text field";
}

TEST (InputDialog, ShowEmptiesTheFieldAndButtonsReportTextAndIndex)
{
    InputDialog dialog;
    dialog.show ("First", { "A" }, ignore);
    // Text typed before the next show must not survive it.
    dialog.textEditor.insertTextAtCaret ("typed before");

    std::vector<std::pair<std::string, int>> calls;
    dialog.show ("Save preset as", { "Save", "Cancel" },
                 [&calls] (std::string text, int index) { calls.emplace_back (std::move (text), index); });

    EXPECT_TRUE (dialog.textEditor.isEmpty());
    // show empties the field without leaving undo history.
    EXPECT_FALSE (dialog.textEditor.undo()) << "no history to bring the old text back";
    EXPECT_FALSE (dialog.textEditor.isMultiLine());
    EXPECT_EQ (dialog.title, "Save preset as");

    // Non-ASCII text checks that the callback receives the same UTF-8 bytes as std::string.
    dialog.textEditor.setText (juce::String::fromUTF8 ("Hall \xc3\xa9t\xc3\xa9"));
    // The second button is clicked, then the first. Each call reports the field text and that
    // button's index, in click order.
    dialog.buttons[1]->onClick();
    dialog.buttons[0]->onClick();

    const std::vector<std::pair<std::string, int>> expected { { "Hall \xc3\xa9t\xc3\xa9", 1 }, { "Hall \xc3\xa9t\xc3\xa9", 0 } };
    EXPECT_EQ (calls, expected);
}

TEST (InputDialog, PaintsPanelFaceWithTitleInDeepTeal)
{
    Stage stage;
    InputDialog dialog;
    stage.hold (dialog, { 0, 0, 450, 200 });
    // A title of wide letters gives the search below plenty of covered pixels.
    dialog.show ("MMMM", {}, ignore);

    const auto image = paintToImage (dialog);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (30, 130), Palette::panelGrey));

    // The title's most covered pixel is a mix of the face and deep teal, not
    // of any other ink.
    auto darkest = Palette::panelGrey;

    // The pixel with the lowest red channel in the title area is taken as the title's most covered
    // pixel.
    for (int y = 10; y < 60; ++y)
        for (int x = 10; x < 440; ++x)
            if (image.getPixelAt (x, y).getRed() < darkest.getRed())
                darkest = image.getPixelAt (x, y);

    // The formula treats 240 as the face's red, so coverage = (240 - red) / (240 - deep teal's
    // red). A coverage of 1 means pure deep teal.
    const auto coverage = (240.0f - darkest.getRed()) / (240.0f - Palette::deepTeal.getRed());
    EXPECT_GT (coverage, 0.5f);
    // The darkest pixel must equal the face blended toward deep teal by that coverage, within 3.
    EXPECT_TRUE (coloursMatch (darkest, Palette::panelGrey.interpolatedWith (Palette::deepTeal, coverage), 3));
}

namespace
{
// The editor's arrangement: the overlay covers its parent and hosts a dialog.
struct OverlayFixture : testing::Test
{
    OverlayFixture()
    {
        stage.hold (overlay, { 0, 0, 300, 200 });
        stage.setSize (300, 200);
        dialog.setSize (100, 60);
        overlay.setContent (dialog);
    }

    Stage stage;
    ModalOverlay overlay;
    RoundedPanel dialog;
};
}

TEST_F (OverlayFixture, DimsAroundTheCentredDialog)
{
    // Centring gives ((300 - 100) / 2, (200 - 60) / 2) = (100, 70).
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (100, 70, 100, 60));

    juce::Image image (juce::Image::ARGB, 300, 200, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        stage.paintEntireComponent (g, false);
    }

    // Black at alpha 0.7 over white leaves 255 - 178.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 10), juce::Colour::greyLevel (77.0f / 255.0f), 1));
    // The centre lies on the dialog, which is painted without dimming.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (150, 100), Palette::panelGrey));

    overlay.setSize (400, 300);
    // At 400 × 300 the centre moves to (200, 150).
    EXPECT_EQ (dialog.getBounds().getCentre(), juce::Point<int> (200, 150)) << "re-centred on resize";
}

TEST_F (OverlayFixture, ClickHidesUnlessDisabledAndContentStays)
{
    overlay.closeOnClick = false;
    overlay.mouseDown (mouseEventFor (overlay));
    // With closeOnClick off, a click leaves the overlay shown.
    EXPECT_TRUE (overlay.isVisible());

    overlay.closeOnClick = true;
    overlay.mouseDown (mouseEventFor (overlay));
    EXPECT_FALSE (overlay.isVisible());
    // Hiding the overlay keeps its content attached.
    EXPECT_EQ (overlay.content, &dialog);
}

TEST_F (OverlayFixture, NewContentReplacesTheOld)
{
    RoundedPanel other;
    other.setSize (50, 40);
    overlay.setContent (other);

    EXPECT_EQ (overlay.content, &other);
    // The old content is removed, leaving a single child.
    EXPECT_EQ (overlay.getNumChildComponents(), 1);
    EXPECT_EQ (dialog.getParentComponent(), nullptr);
    // Centring gives (300 - 50) / 2 = 125 and (200 - 40) / 2 = 80.
    EXPECT_EQ (other.getBounds(), juce::Rectangle<int> (125, 80, 50, 40));
}
