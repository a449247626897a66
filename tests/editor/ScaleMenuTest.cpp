#include "EditorTestSupport.h"

#include "widgets/Palette.h"
#include "widgets/Resources.h"

#include <algorithm>
#include <vector>

using namespace editortest;

namespace
{
using Area = std::optional<juce::Rectangle<int>>;

const Area fullHd = workArea (1920, 1040);       // m = 920 / 897, about 1.0256
const Area large = workArea (2560, 1400);        // m = 1280 / 897, about 1.4270
const Area elevenTenths = workArea (2560, 1106); // m = 986 / 897, about 1.0992
const Area tiny = workArea (640, 480);           // m below 0.5: no step fits
const Area noDisplay = std::nullopt;

const int steps[] = { 75, 80, 90, 100, 110, 120, 130, 140, 150 };

// The framework's own menu item drawing with the framework's menu font in a
// face of our choice: what a menu item looks like in that face.
class MenuFaceReference : public juce::LookAndFeel_V4
{
public:
    explicit MenuFaceReference (juce::Typeface::Ptr faceToUse) : face (std::move (faceToUse))
    {
        setColour (juce::PopupMenu::textColourId, Palette::charcoal);
    }

    juce::Font getPopupMenuFont() override
    {
        juce::Font font (face);
        font.setHeight (LookAndFeel_V4::getPopupMenuFont().getHeight());
        return font;
    }

    juce::Image draw (juce::Rectangle<int> area, const juce::PopupMenu::Item& item)
    {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        drawPopupMenuItem (g, area, false, item.isEnabled, false, item.isTicked, false, item.text, {}, nullptr, nullptr);
        return image;
    }

private:
    juce::Typeface::Ptr face;
};

// How far two pictures of one size lie apart: the mean difference of their
// alpha, 0 to 255.
double distanceBetween (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            sum += std::abs ((int) a.getPixelAt (x, y).getAlpha() - (int) b.getPixelAt (x, y).getAlpha());
    return sum / (a.getWidth() * a.getHeight());
}

float appliedFactor (const juce::Component& component)
{
    const auto transform = component.getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, transform.mat11) << "a uniform scale";
    return transform.mat00;
}
} // namespace

TEST (ScaleMenu, EnablesTheStepsThatFitAndTicksTheStoredOne)
{
    struct Case
    {
        Area area;
        int stored;
        int largestEnabled; // 0: none
    };

    const Case cases[] = {
        { fullHd, 100, 100 },
        { large, 150, 140 },
        { elevenTenths, 150, 100 },
        { noDisplay, 123, 100 }, // without a display the maximum counts as 1.0
        { tiny, 75, 0 },
    };

    for (const auto& c : cases)
    {
        const ScopedUserArea area (c.area);
        const auto maximum = (float) getMaximumScale();
        const auto menu = makeScaleMenu (nullptr, maximum, c.stored);
        const auto where = "maximum " + juce::String (maximum) + ", stored " + juce::String (c.stored);

        std::vector<int> ids;

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            const auto& item = items.getItem();
            ASSERT_FALSE (item.isSeparator) << where;

            const auto percent = steps[ids.size()];
            ids.push_back (item.itemID);
            EXPECT_EQ (item.text, juce::String (percent) + "%") << where;
            EXPECT_EQ (item.isEnabled, percent <= c.largestEnabled) << where << ": " << item.text;
            EXPECT_EQ (item.isTicked, percent == c.stored) << where << ": " << item.text;
        }

        EXPECT_EQ (ids, std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7, 8, 9 })) << where;
    }
}

TEST (ScaleMenu, ResultPassesTheStepsPercentOnAndIgnoresOtherIds)
{
    std::vector<int> chosen;
    const std::function<void (int)> onScaleChosen = [&chosen] (int percent) { chosen.push_back (percent); };

    for (int id : { 0, -1, 10, 1, 4, 9 })
        handleScaleMenuResult (id, onScaleChosen);

    EXPECT_EQ (chosen, std::vector<int> ({ 75, 100, 150 }));
}

TEST_F (EditorTest, ScaleComesFromTheStoredStepCappedByTheDisplayWhateverTheHostProposes)
{
    struct Case
    {
        Area area;
        int stored;
        double expected;
    };

    const Case cases[] = {
        { fullHd, 100, 0.8 },
        { fullHd, 150, 920.0 / 897.0 },
        { large, 75, 0.6 },
        { large, 150, 1.2 },
        { elevenTenths, 150, 986.0 / 897.0 },
        { large, 123, 0.984 }, // not a step, used as it is
        { tiny, 100, 0.6 },    // no step fits: the smallest stands in for a zero factor
        { large, 0, 0.6 },     // nor is a stored zero or less ever applied
        { large, -40, 0.6 },
    };

    openEditor();
    EXPECT_FLOAT_EQ (appliedFactor (*editor), 1.0f) << "not applied before the window shows";

    for (const auto& c : cases)
    {
        ScopedUserArea::set (c.area);
        corvalune::UserSettings::uiScaling = c.stored;

        for (float proposed : { 1.0f, 2.0f, 0.0f })
        {
            editor->setScaleFactor (proposed);
            EXPECT_FLOAT_EQ (appliedFactor (*editor), (float) c.expected) << c.stored << ", proposed " << proposed;
        }
    }

    EXPECT_EQ (editor->getWidth(), 1062) << "the layout never depends on the scale";

    corvalune::UserSettings::uiScaling = 110;
    editor->setScaleFactor (1.0f);
    ScopedUserArea::set (noDisplay);
    corvalune::UserSettings::uiScaling = 150;
    editor->setScaleFactor (1.0f);
    EXPECT_FLOAT_EQ (appliedFactor (*editor), 0.88f) << "without a display the factor stays";
}

TEST_F (EditorTest, ShowingTheWindowAppliesTheScaleAndAChoiceIsStoredAndAppliedAtOnce)
{
    ScopedUserArea::set (large);
    openEditor();
    putOnDesktop();
    EXPECT_FLOAT_EQ (appliedFactor (*editor), 0.8f);
    EXPECT_EQ (editor->getBoundsInParent().getWidth(), 850);
    EXPECT_EQ (editor->getBoundsInParent().getHeight(), 718);

    editor->applyChosenScale (120);
    EXPECT_EQ (corvalune::UserSettings::uiScaling, 120);
    EXPECT_FLOAT_EQ (appliedFactor (*editor), 0.96f);

    const auto settings = juce::JSON::parse (corvalune::UserSettings::file());
    EXPECT_EQ ((int) settings.getProperty ("UiScaling", {}), 120) << "written to the settings file";

    // The next editor reads the file again.
    corvalune::UserSettings::uiScaling = 100;
    editor.reset();
    openEditor();
    EXPECT_EQ (corvalune::UserSettings::uiScaling, 120);
}

// The menus draw their items in Open Sans Regular, the face the editor draws
// with, and not in the system's sans-serif (whose "1" has a foot). Each item
// of the real menu window is held against the framework's drawing of it in
// each face.
TEST_F (EditorTest, MenusDrawTheirTextInOpenSansRegular)
{
    struct Case
    {
        juce::Point<float> click; // on the editor's surface; the origin means the preset name
        int item;
        const char* text;
        bool enabled, ticked;
    };

    // The display allows steps up to 100%, which is the stored one.
    const Case cases[] = {
        { { 1050.0f, 885.0f }, 0, "75%", true, false },
        { { 1050.0f, 885.0f }, 3, "100%", true, true },
        { { 1050.0f, 885.0f }, 4, "110%", false, false },
        { {}, 0, "Save Preset", true, false },
        { {}, 1, "Delete Preset", true, false },
    };

    MenuFaceReference openSans (Resources::makeTypeface (Resources::Face::regular));
    MenuFaceReference systemFace (juce::Font (14.0f).getTypefacePtr());
    ASSERT_NE (systemFace.getPopupMenuFont().getTypefaceName(), "Open Sans") << "the test needs a system face other than ours";

    openEditor();
    putOnDesktop();
    Pointer pointer (window);

    for (const auto& c : cases)
    {
        if (c.click.isOrigin())
            pointer.click (presetLabel());
        else
            pointer.click (*editor, c.click);

        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr) << c.text;
        auto* item = menu->getChildComponent (c.item);
        ASSERT_NE (item, nullptr) << c.text;

        const auto area = item->getLocalBounds();
        const auto shown = item->createComponentSnapshot (area, true, 1.0f);
        juce::PopupMenu::Item expected;
        expected.text = c.text;
        expected.isEnabled = c.enabled;
        expected.isTicked = c.ticked;

        const auto fromOpenSans = distanceBetween (shown, openSans.draw (area, expected));
        const auto fromSystemFace = distanceBetween (shown, systemFace.draw (area, expected));
        EXPECT_LT (fromOpenSans, 0.5) << c.text;
        EXPECT_GT (fromSystemFace, 3.0 * fromOpenSans + 2.0) << c.text;

        closeMenus();
    }
}
