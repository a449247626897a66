#include "EditorTestSupport.h"

#include "editor/SpinnerTexts.h"
#include "plugin/Parameters.h"
#include "widgets/LabelButton.h"
#include "widgets/Resources.h"

#include <thread>

using namespace editortest;

namespace
{
struct ControlCase
{
    int child;
    int parameter;
    juce::Rectangle<int> bounds;
    float initial; // distinct, so that a control bound to the wrong parameter shows
};

std::vector<ControlCase> controlCases()
{
    std::vector<ControlCase> cases;

    for (int i = 0; i < 12; ++i)
        cases.push_back ({ firstKnobChild + i, i, { 144 + 135 * (i / 2), i % 2 == 0 ? 393 : 545, 95, 85 }, (float) (i + 1) / 20.0f });

    cases.push_back ({ firstSpinnerChild, corvalune::stagesIndex, { 62, 240, 135, 45 }, 0.65f });
    cases.push_back ({ firstSpinnerChild + 1, corvalune::shimmerIndex, { 255, 240, 135, 45 }, 0.7f });
    cases.push_back ({ firstSpinnerChild + 2, corvalune::saturateIndex, { 865, 240, 135, 45 }, 0.8f });
    cases.push_back ({ stereoChild, corvalune::stereoIndex, { 672, 240, 135, 45 }, 0.0f });
    cases.push_back ({ freezeChild, corvalune::freezeIndex, { 486, 220, 90, 90 }, 1.0f });
    return cases;
}

// The control's value as a normalised parameter value.
float shownValue (juce::Component& control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        return (float) slider->getValue();

    return dynamic_cast<juce::Button&> (control).getToggleState() ? 1.0f : 0.0f;
}

void turn (juce::Component& control, float value)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        slider->setValue (value, juce::sendNotificationSync);
    else
        dynamic_cast<juce::Button&> (control).setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

juce::String readOutFor (int index, float value)
{
    return (juce::String (corvalune::parameterNames[index]) + ": " + corvalune::valueToText (value, 32, index)).toUpperCase();
}
} // namespace

TEST_F (EditorTest, EveryControlSitsOverItsCaptionAndFollowsItsParameterBothWays)
{
    for (const auto& c : controlCases())
        setParameter (c.parameter, c.initial);

    openEditor();
    ASSERT_EQ (editor->getNumChildComponents(), overlayChild + 1);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1062, 897));

    for (const auto& c : controlCases())
    {
        auto& control = *editor->getChildComponent (c.child);
        const auto id = corvalune::parameterIds[c.parameter];

        EXPECT_EQ (control.getBounds(), c.bounds) << id;
        EXPECT_NEAR (shownValue (control), c.initial, 1.0e-6f) << id;

        const auto turnedTo = c.initial >= 0.5f ? 0.0f : 1.0f;
        turn (control, turnedTo);
        EXPECT_EQ (processor->getNormalisedValue (c.parameter), turnedTo) << id << ": control to parameter";

        setParameter (c.parameter, c.initial);
        EXPECT_NEAR (shownValue (control), c.initial, 1.0e-6f) << id << ": parameter to control";
    }

    EXPECT_EQ (valueLabel().getText().trim(), "") << "the read-out starts empty";
    EXPECT_FALSE (overlay().isVisible());

    for (int child : { 0, 1, 2 })
        EXPECT_TRUE (editor->getChildComponent (firstSpinnerChild + child)->getMouseCursor() == juce::MouseCursor::BottomEdgeResizeCursor) << child;

    for (int child : { stereoChild, presetLabelChild, previousChild, nextChild })
        EXPECT_TRUE (editor->getChildComponent (child)->getMouseCursor() == juce::MouseCursor::PointingHandCursor) << child;
}

TEST_F (EditorTest, ReadOutShowsTheHoveredControlAndClearsOnTheTickAfterLeaving)
{
    openEditor();
    putOnDesktop();
    Pointer pointer (window);

    auto& decay = *editor->getChildComponent (firstKnobChild + corvalune::decayIndex);
    auto& diffuse = *editor->getChildComponent (firstKnobChild + corvalune::diffuseIndex);

    setParameter (corvalune::decayIndex, 0.4f);
    pointer.moveTo (decay);
    editor->timerCallback();
    EXPECT_EQ (valueLabel().getText(), readOutFor (corvalune::decayIndex, 0.4f));
    EXPECT_TRUE (valueLabel().getText().startsWith ("DECAY: "));

    setParameter (corvalune::decayIndex, 0.9f);
    editor->timerCallback();
    EXPECT_EQ (valueLabel().getText(), readOutFor (corvalune::decayIndex, 0.9f)) << "follows automation";

    pointer.moveTo (diffuse);
    editor->timerCallback();
    EXPECT_EQ (valueLabel().getText(), readOutFor (corvalune::diffuseIndex, processor->getNormalisedValue (corvalune::diffuseIndex)));

    // Over the preset bar, the read-out or bare background nothing is hovered.
    for (auto* other : std::initializer_list<juce::Component*> { &presetLabel(), editor->getChildComponent (nextChild), &valueLabel(), editor.get() })
    {
        pointer.moveTo (diffuse);
        editor->timerCallback();
        pointer.moveTo (*other, juce::Point<float> (2.0f, 2.0f));
        EXPECT_FALSE (valueLabel().getText().isEmpty()) << "cleared only on the next tick";
        editor->timerCallback();
        EXPECT_EQ (valueLabel().getText(), "") << other->getName();
    }
}

TEST_F (EditorTest, ReadOutIgnoresTheOrderOfEnterAndExitAndComponentsWithoutAParameter)
{
    openEditor();
    auto& decay = *editor->getChildComponent (firstKnobChild + corvalune::decayIndex);
    auto& diffuse = *editor->getChildComponent (firstKnobChild + corvalune::diffuseIndex);
    const auto diffuseText = readOutFor (corvalune::diffuseIndex, processor->getNormalisedValue (corvalune::diffuseIndex));

    editor->mouseEnter (mouseEventFor (decay));
    editor->mouseEnter (mouseEventFor (diffuse));
    editor->mouseExit (mouseEventFor (decay));
    editor->timerCallback();
    EXPECT_EQ (valueLabel().getText(), diffuseText) << "the neighbour's enter came before the exit";

    for (auto* other : std::initializer_list<juce::Component*> { &presetLabel(), editor->getChildComponent (previousChild), editor.get() })
    {
        editor->mouseEnter (mouseEventFor (*other));
        editor->mouseExit (mouseEventFor (*other));
        editor->timerCallback();
        EXPECT_EQ (valueLabel().getText(), diffuseText);
    }
}

TEST_F (EditorTest, LogoZoneOpensTheAboutDialogAndTheCornerTheScaleMenu)
{
    struct Case
    {
        juce::Point<float> position; // on the editor's own surface, in design units
        bool about;
        bool menu;
    };

    const Case cases[] = {
        { { 0.0f, 0.0f }, true, false },       { { 319.0f, 100.0f }, true, false },
        { { 320.0f, 50.0f }, false, false },   { { 100.0f, 101.0f }, false, false },
        { { 1031.0f, 858.0f }, false, true },  { { 1061.0f, 896.0f }, false, true },
        { { 1022.0f, 890.0f }, false, true },  { { 1021.0f, 896.0f }, false, false },
        { { 1040.0f, 856.0f }, false, false },
    };

    openEditor();
    putOnDesktop();
    Pointer pointer (window);

    for (const auto& c : cases)
    {
        ASSERT_EQ (editor->getComponentAt (c.position.roundToInt()), editor.get()) << c.position.toString();

        pointer.click (*editor, c.position);
        EXPECT_EQ (overlay().isVisible(), c.about) << c.position.toString();
        EXPECT_EQ (closeMenus(), c.menu) << c.position.toString();
        overlay().setVisible (false);
    }

    pointer.click (presetLabel());
    EXPECT_TRUE (closeMenus()) << "the preset menu";
    EXPECT_FALSE (overlay().isVisible());
}

TEST_F (EditorTest, AboutDialogStaysOpenForClicksOnItAndClosesOnTheDimmedArea)
{
    openEditor();
    putOnDesktop();
    Pointer pointer (window);

    pointer.click (*editor, juce::Point<float> (40.0f, 40.0f));
    ASSERT_TRUE (overlay().isVisible());

    auto& about = *overlay().content;
    EXPECT_EQ (about.getLocalBounds(), juce::Rectangle<int> (0, 0, 550, 180));

    // The overlay shows it 1.5 times its size about the editor's centre.
    const auto onEditor = editor->getLocalArea (&about, about.getLocalBounds().toFloat());
    EXPECT_FLOAT_EQ (onEditor.getWidth(), 825.0f);
    EXPECT_FLOAT_EQ (onEditor.getHeight(), 270.0f);
    EXPECT_NEAR (onEditor.getCentreX(), 531.0f, 1.0f);
    EXPECT_NEAR (onEditor.getCentreY(), 448.5f, 1.0f);

    pointer.click (about, juce::Point<float> (450.0f, 90.0f));
    EXPECT_TRUE (overlay().isVisible()) << "a click on the panel off the link";

    pointer.click (*editor, juce::Point<float> (60.0f, 60.0f));
    EXPECT_FALSE (overlay().isVisible()) << "a click on the dimmed area";
}

TEST (AboutDialog, ShowsProductVersionMakerAndTheMakersPage)
{
    AboutDialog about;
    about.setBounds (0, 0, 550, 180);

    auto* title = dynamic_cast<juce::Label*> (about.getChildComponent (0));
    auto* link = dynamic_cast<LabelButton*> (about.getChildComponent (1));
    ASSERT_NE (title, nullptr);
    ASSERT_NE (link, nullptr);

    EXPECT_EQ (title->getText(), juce::String ("Corvalune ") + CORVALUNE_PROJECT_VERSION + "\nDesigned by Larkspire Sound");
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (10, 30, 255, 50));
    EXPECT_EQ (link->getButtonText(), JucePlugin_ManufacturerWebsite);
    EXPECT_TRUE (link->getButtonText().startsWith ("https://"));
    EXPECT_EQ (link->getBounds(), juce::Rectangle<int> (30, 100, 215, 24));
}

TEST_F (EditorTest, PresetLabelShowsTheProgramNameInCapitalsFromAnyThread)
{
    processor->changeProgramName (0, "Basement Room");
    openEditor();
    EXPECT_EQ (presetLabel().getText(), "BASEMENT ROOM");

    processor->changeProgramName (0, "Night Hall");
    std::thread ([this] { editor->updatePresetLabel(); }).join();
    EXPECT_EQ (presetLabel().getText(), "BASEMENT ROOM") << "not touched from the other thread";

    dispatchPendingMessages();
    EXPECT_EQ (presetLabel().getText(), "NIGHT HALL");

    processor->changeProgramName (0, "Small Plate");
    editor->updatePresetLabel();
    EXPECT_EQ (presetLabel().getText(), "SMALL PLATE") << "at once on the message thread";

    // An update on its way when the window closes finds no editor and does nothing.
    std::thread ([this] { editor->updatePresetLabel(); }).join();
    editor.reset();
    dispatchPendingMessages();
}

TEST_F (EditorTest, PaintsTheArtworkAndMarksTheScaleCorner)
{
    openEditor();
    const auto artwork = juce::ImageFileFormat::loadFrom (BinaryData::bg100_png, (size_t) BinaryData::bg100_pngSize);
    ASSERT_EQ (artwork.getBounds(), juce::Rectangle<int> (0, 0, 1062, 898));
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // The artwork is one row taller than the editor, so an editor row shows
    // a blend of two artwork rows.
    const auto artworkAt = [&artwork] (int x, int y)
    {
        return artwork.getPixelAt (x, y).interpolatedWith (artwork.getPixelAt (x, y + 1), 0.5f);
    };

    const auto close = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 4 && std::abs (a.getGreen() - b.getGreen()) <= 4
               && std::abs (a.getBlue() - b.getBlue()) <= 4;
    };

    const auto plain = image.getPixelAt (540, 160);
    EXPECT_TRUE (close (plain, artworkAt (540, 160))) << plain.toDisplayString (false) << ": the artwork, opaque";

    const auto marked = image.getPixelAt (1058, 893);
    const auto expected = artworkAt (1058, 893).interpolatedWith (juce::Colours::white, 0.25f);
    EXPECT_TRUE (close (marked, expected)) << marked.toDisplayString (false) << " vs " << expected.toDisplayString (false);
}

TEST (SpinnerTexts, StepTheProportionIntoCapitalisedTexts)
{
    struct Case
    {
        double proportion;
        const char* stages;
        const char* shimmer;
        const char* saturate;
    };

    const Case cases[] = {
        { 0.0, "1", "OFF", "OFF" },
        { 0.0834, "2", "OFF", "OFF" },
        { 0.3334, "5", "DOWN", "OFF" },
        { 0.3336, "5", "DOWN", "SOFT" },
        { 0.5, "6", "DOWN", "SOFT" },
        { 0.8, "10", "+ DOWN", "HARD" },
        { 1.0, "12", "+ U/D", "HARD" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (spinnertexts::stagesText (c.proportion), c.stages) << c.proportion;
        EXPECT_EQ (spinnertexts::shimmerText (c.proportion), c.shimmer) << c.proportion;
        EXPECT_EQ (spinnertexts::saturateText (c.proportion), c.saturate) << c.proportion;
    }
}

// A double-click on a knob or spinner brings it back to where a new instance
// starts: Basic Reverb's value.
TEST_F (EditorTest, DoubleClickReturnsEachKnobToBasicReverb)
{
    const juce::NormalisableRange<float> range (0.0f, 1.0f, corvalune::parameterStep);
    openEditor();
    putOnDesktop();
    Pointer pointer (window);

    for (const auto& c : controlCases())
    {
        auto* slider = dynamic_cast<juce::Slider*> (editor->getChildComponent (c.child));
        if (slider == nullptr)
            continue;

        const auto id = corvalune::parameterIds[c.parameter];
        const auto basicReverb = range.snapToLegalValue (corvalune::defaultValues[c.parameter]);
        setParameter (c.parameter, basicReverb < 0.5f ? 0.9f : 0.1f);

        pointer.click (*slider);
        pointer.click (*slider);
        EXPECT_EQ (processor->getNormalisedValue (c.parameter), basicReverb) << id;
    }
}
