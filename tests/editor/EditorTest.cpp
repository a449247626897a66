/*
 * Drives the plugin editor through the EditorTest fixture. It checks where each control sits and
 * that it follows its parameter in both directions, and it checks the hover read-out, which
 * changes only when timerCallback runs. It also covers the click zones for the about dialog and
 * the scale menu, the about link and the child processes it leaves, and the preset label's
 * capitals and thread handling. The last checks cover the painted artwork, the spinner texts, the
 * double-click reset and the window's edge pixels at each scale. controlCases is the shared table
 * of controls, childProcesses reads /proc, and RecordedWebPages captures, for its lifetime, the
 * pages opened through the PATH.
 */
#include "EditorTestSupport.h"

#include "editor/SpinnerTexts.h"
#include "plugin/Parameters.h"
#include "widgets/LabelButton.h"
#include "widgets/Resources.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

using namespace editortest;

namespace
{
// One control's child index in the editor, its parameter index, its bounds in design units and its
// starting value.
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

    // Twelve knobs in six columns of two: x = 144 + 135·(i/2), with y 393 for even i and 545 for
    // odd. Knob 5 sits at (414, 545) and starts at 0.3.
    for (int i = 0; i < 12; ++i)
        cases.push_back ({ firstKnobChild + i, i, { 144 + 135 * (i / 2), i % 2 == 0 ? 393 : 545, 95, 85 }, (float) (i + 1) / 20.0f });

    cases.push_back ({ firstSpinnerChild, corvalune::stagesIndex, { 62, 240, 135, 45 }, 0.65f });
    cases.push_back ({ firstSpinnerChild + 1, corvalune::shimmerIndex, { 255, 240, 135, 45 }, 0.7f });
    cases.push_back ({ firstSpinnerChild + 2, corvalune::saturateIndex, { 865, 240, 135, 45 }, 0.8f });
    cases.push_back ({ stereoChild, corvalune::stereoIndex, { 672, 240, 135, 45 }, 0.0f });
    // Freeze starts on, at 1.0; stereo starts off, at 0.0.
    cases.push_back ({ freezeChild, corvalune::freezeIndex, { 486, 220, 90, 90 }, 1.0f });
    return cases;
}

// The control's value as a normalised parameter value.
float shownValue (juce::Component& control)
{
    // A slider's own value is compared directly with the normalised parameter value.
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        return (float) slider->getValue();

    // Any control that is not a slider is taken as a Button. The reference dynamic_cast throws
    // std::bad_cast if it is neither.
    return dynamic_cast<juce::Button&> (control).getToggleState() ? 1.0f : 0.0f;
}

void turn (juce::Component& control, float value)
{
    // A synchronous notification lets the listeners run before the call returns, so the parameter
    // can be checked on the very next line.
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        slider->setValue (value, juce::sendNotificationSync);
    else
        dynamic_cast<juce::Button&> (control).setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

juce::String readOutFor (int index, float value)
{
    // The read-out is the parameter's name, a colon and its value text of at most 32 characters,
    // all in capitals.
    return (juce::String (corvalune::parameterNames[index]) + ": " + corvalune::valueToText (value, 32, index)).toUpperCase();
}

// The processes whose parent is this one, finished ones (zombies) included.
juce::StringArray childProcesses()
{
    juce::StringArray children;
    auto* folder = opendir ("/proc");
    if (folder == nullptr)
        return { "cannot read /proc" };

    // Entries that are not processes, such as ".", have no readable stat file and are skipped.
    while (const auto* entry = readdir (folder))
    {
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        std::ifstream file (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (! std::getline (file, line))
            continue;

        const auto stat = juce::String (line);
        // Splitting after the last ")" keeps a name with spaces or brackets out of the fields.
        // Field 0 is the state and field 1 the parent's pid.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);
        if (fields.size() > 1 && fields[1].getIntValue() == (int) getpid())
            children.add (stat.upToFirstOccurrenceOf (")", true, false) + " " + fields[0]);
    }

    closedir (folder);
    return children;
}

// For one scope, the programs the system would use to open a web page are a
// script that notes the page in a file.
class RecordedWebPages
{
public:
    RecordedWebPages()
    {
        // createTempFile only picks an unused name, so the folder is created here.
        folder.createDirectory();
        for (const auto* opener : { "xdg-open", "x-www-browser" })
        {
            const auto script = folder.getChildFile (opener);
            // Each script appends its first argument, the page, as one line of the pages file.
            script.replaceWithText ("#!/bin/sh\necho \"$1\" >> \"" + pages().getFullPathName() + "\"\n", false, false, "\n");
            script.setExecutePermission (true);
        }
        // The folder goes first on PATH, so these scripts are found before any real opener.
        setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~RecordedWebPages()
    {
        // PATH is put back before the folder is deleted.
        setenv ("PATH", previousPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File pages() const { return folder.getChildFile ("pages"); }

private:
    // Members are set up in declaration order, before the constructor body. This means
    // previousPath holds the PATH from before the constructor's setenv.
    const juce::File folder = juce::File::createTempFile ("corvalune-web-pages");
    const juce::String previousPath = juce::String (std::getenv ("PATH"));
};
} // namespace

TEST_F (EditorTest, EveryControlSitsOverItsCaptionAndFollowsItsParameterBothWays)
{
    for (const auto& c : controlCases())
        setParameter (c.parameter, c.initial);

    openEditor();
    // The overlay is the last child, so the editor has overlayChild + 1 children.
    ASSERT_EQ (editor->getNumChildComponents(), overlayChild + 1);
    // At the default scale the editor spans 1062 × 897.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1062, 897));

    for (const auto& c : controlCases())
    {
        auto& control = *editor->getChildComponent (c.child);
        const auto id = corvalune::parameterIds[c.parameter];

        EXPECT_EQ (control.getBounds(), c.bounds) << id;
        EXPECT_NEAR (shownValue (control), c.initial, 1.0e-6f) << id;

        // The control is turned to the far end from its start, so the change always shows: a start
        // of 0.6 goes to 0 and a start of 0.0 goes to 1.
        const auto turnedTo = c.initial >= 0.5f ? 0.0f : 1.0f;
        turn (control, turnedTo);
        EXPECT_EQ (processor->getNormalisedValue (c.parameter), turnedTo) << id << ": control to parameter";

        // The parameter is set back from outside to test the other direction, parameter to
        // control.
        setParameter (c.parameter, c.initial);
        EXPECT_NEAR (shownValue (control), c.initial, 1.0e-6f) << id << ": parameter to control";
    }

    EXPECT_EQ (valueLabel().getText().trim(), "") << "the read-out starts empty";
    EXPECT_FALSE (overlay().isVisible());

    // The three spinners show a vertical resize cursor.
    for (int child : { 0, 1, 2 })
        EXPECT_TRUE (editor->getChildComponent (firstSpinnerChild + child)->getMouseCursor() == juce::MouseCursor::BottomEdgeResizeCursor) << child;

    // Stereo, the preset label and the previous and next buttons show a pointing hand.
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
    // The read-out changes only when the timer ticks, so the test calls timerCallback itself after
    // each move.
    editor->timerCallback();
    EXPECT_EQ (valueLabel().getText(), readOutFor (corvalune::decayIndex, 0.4f));
    EXPECT_TRUE (valueLabel().getText().startsWith ("DECAY: "));

    setParameter (corvalune::decayIndex, 0.9f);
    // The pointer does not move, yet the next tick shows the new value.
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
        // (2, 2) lies inside each target, and the editor itself counts as bare background.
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

    // The neighbour's enter arrives before the first knob's exit, which must not clear the
    // neighbour's read-out.
    editor->mouseEnter (mouseEventFor (decay));
    editor->mouseEnter (mouseEventFor (diffuse));
    editor->mouseExit (mouseEventFor (decay));
    editor->timerCallback();
    EXPECT_EQ (valueLabel().getText(), diffuseText) << "the neighbour's enter came before the exit";

    for (auto* other : std::initializer_list<juce::Component*> { &presetLabel(), editor->getChildComponent (previousChild), editor.get() })
    {
        // An enter and exit on a component without a parameter leave the read-out as it was.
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

    // The cases straddle each zone's edges. The logo zone covers x 319 but not 320, and y 100 but
    // not 101. The corner takes (1022, 890) but not (1021, 896), and (1031, 858) but not (1040,
    // 856).
    const Case cases[] = {
        { { 0.0f, 0.0f }, true, false },
        { { 319.0f, 100.0f }, true, false },
        { { 320.0f, 50.0f }, false, false },
        { { 100.0f, 101.0f }, false, false },
        { { 1031.0f, 858.0f }, false, true },
        { { 1061.0f, 896.0f }, false, true },
        { { 1022.0f, 890.0f }, false, true },
        { { 1021.0f, 896.0f }, false, false },
        { { 1040.0f, 856.0f }, false, false },
    };

    openEditor();
    putOnDesktop();
    Pointer pointer (window);

    for (const auto& c : cases)
    {
        // Each point must land on the editor's own surface, not on a child, so the click tests the
        // editor's zones.
        ASSERT_EQ (editor->getComponentAt (c.position.roundToInt()), editor.get()) << c.position.toString();

        pointer.click (*editor, c.position);
        EXPECT_EQ (overlay().isVisible(), c.about) << c.position.toString();
        // closeMenus must report an open menu for the corner cases only.
        EXPECT_EQ (closeMenus(), c.menu) << c.position.toString();
        // The dialog is hidden between cases, so each case starts with it closed.
        overlay().setVisible (false);
    }

    // A click on the preset label opens a menu, not the dialog.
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
    // 550 × 1.5 gives 825 and 180 × 1.5 gives 270. The centre, (531, 448.5), is the middle of the
    // 1062 × 897 editor.
    EXPECT_FLOAT_EQ (onEditor.getWidth(), 825.0f);
    EXPECT_FLOAT_EQ (onEditor.getHeight(), 270.0f);
    EXPECT_NEAR (onEditor.getCentreX(), 531.0f, 1.0f);
    EXPECT_NEAR (onEditor.getCentreY(), 448.5f, 1.0f);

    // (450, 90) lies on the 550 × 180 panel, clear of the link.
    pointer.click (about, juce::Point<float> (450.0f, 90.0f));
    EXPECT_TRUE (overlay().isVisible()) << "a click on the panel off the link";

    pointer.click (*editor, juce::Point<float> (60.0f, 60.0f));
    EXPECT_FALSE (overlay().isVisible()) << "a click on the dimmed area";
}

// Each click on the link opens the page, and the host keeps no process for it.
TEST_F (EditorTest, LinkOpensTheMakersPageAndLeavesNoProcessInTheHost)
{
    const RecordedWebPages web;
    // The host must have no child processes before the test, or the check after the clicks would
    // prove nothing.
    ASSERT_TRUE (childProcesses().isEmpty()) << childProcesses().joinIntoString (", ");

    openEditor();
    putOnDesktop();
    Pointer pointer (window);
    pointer.click (*editor, juce::Point<float> (40.0f, 40.0f));
    ASSERT_TRUE (overlay().isVisible());
    // The link is the dialog content's second child.
    auto& link = *overlay().content->getChildComponent (1);

    constexpr int clicks = 20;
    for (int i = 0; i < clicks; ++i)
        pointer.click (link);

    EXPECT_TRUE (overlay().isVisible()) << "the dialog stays open";
    // Finished children count too, so no opener may be left behind even as a zombie.
    EXPECT_TRUE (childProcesses().isEmpty()) << childProcesses().joinIntoString (", ");

    juce::StringArray opened;
    // The openers write on their own time, so the test polls for up to 200 × 50 ms, ten seconds,
    // until all twenty lines are in.
    for (int wait = 0; wait < 200 && opened.size() < clicks; ++wait)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // trimEnd drops the final newline, so fromLines yields no empty last entry.
        opened = juce::StringArray::fromLines (web.pages().loadFileAsString().trimEnd());
    }

    ASSERT_EQ (opened.size(), clicks);
    for (const auto& page : opened)
        EXPECT_EQ (page, JucePlugin_ManufacturerWebsite);
}

TEST (AboutDialog, ShowsProductVersionMakerAndTheMakersPage)
{
    // The dialog is built on its own at its 550 × 180 size, with no editor around it.
    AboutDialog about;
    about.setBounds (0, 0, 550, 180);

    auto* title = dynamic_cast<juce::Label*> (about.getChildComponent (0));
    auto* link = dynamic_cast<LabelButton*> (about.getChildComponent (1));
    ASSERT_NE (title, nullptr);
    ASSERT_NE (link, nullptr);

    // The title holds the product name, its version and the maker on a second line.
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
    // A call from another thread leaves the label unchanged until the message queue is dispatched.
    std::thread ([this] { editor->updatePresetLabel(); }).join();
    EXPECT_EQ (presetLabel().getText(), "BASEMENT ROOM") << "not touched from the other thread";

    dispatchPendingMessages();
    EXPECT_EQ (presetLabel().getText(), "NIGHT HALL");

    processor->changeProgramName (0, "Small Plate");
    editor->updatePresetLabel();
    // On the message thread the label changes at once, with no dispatch needed.
    EXPECT_EQ (presetLabel().getText(), "SMALL PLATE") << "at once on the message thread";

    // An update on its way when the window closes finds no editor and does nothing.
    std::thread ([this] { editor->updatePresetLabel(); }).join();
    // The editor is destroyed while an update is still queued; dispatching afterwards must find no
    // editor and do nothing.
    editor.reset();
    dispatchPendingMessages();
}

// The host's locale (here the C library's plain one) must not matter.
TEST_F (EditorTest, PresetLabelCapitalisesEveryScript)
{
    struct Case
    {
        const char* name;
        const char* label;
    };

    // Each case is a program name and the label expected for it, both written as UTF-8 bytes.
    const Case cases[] = {
        { "\xc3\xbcn\xc3\xaf"
          "c\xc3\xb8"
          "d\xc3\xa9",
          "\xc3\x9cN\xc3\x8f"
          "C\xc3\x98"
          "D\xc3\x89" },
        { "Gro\xc3\x9f"
          "e Halle",
          "GRO\xc3\x9f"
          "E HALLE" },                                                                              // ß has no capital of its own
        { "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1", "\xce\xa9\xce\x9c\xce\x88\xce\x93\xce\x91" }, // Greek
        { "\xd0\xb4\xd0\xbe\xd0\xbc 2", "\xd0\x94\xd0\x9e\xd0\x9c 2" },                             // Cyrillic
        { "\xc7\x86ungla", "\xc7\x84UNGLA" },                                                       // a digraph
        { "\xf0\x90\x90\xa8 hall", "\xf0\x90\x90\x80 HALL" },                                       // beyond 16 bits
        { "\xe6\x97\xa5\xe6\x9c\xac room", "\xe6\x97\xa5\xe6\x9c\xac ROOM" },                       // no capitals
    };

    openEditor();

    for (const auto& c : cases)
    {
        // The literals are UTF-8 bytes, so they are read with fromUTF8 and not as plain chars.
        processor->changeProgramName (0, juce::String::fromUTF8 (c.name));
        editor->updatePresetLabel();
        EXPECT_EQ (presetLabel().getText(), juce::String::fromUTF8 (c.label)) << c.name;
    }

    // A new editor starts with the same capitals.
    editor.reset();
    openEditor();
    // A fresh editor reads the current program name, which is the one from the last case.
    EXPECT_EQ (presetLabel().getText(), juce::String::fromUTF8 (cases[std::size (cases) - 1].label));
}

TEST_F (EditorTest, PaintsTheArtworkAndMarksTheScaleCorner)
{
    openEditor();
    const auto artwork = juce::ImageFileFormat::loadFrom (BinaryData::bg100_png, (size_t) BinaryData::bg100_pngSize);
    // The artwork is 1062 × 898, one row taller than the 897-row editor.
    ASSERT_EQ (artwork.getBounds(), juce::Rectangle<int> (0, 0, 1062, 898));
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // The artwork is one row taller than the editor, so an editor row shows
    // a blend of two artwork rows.
    const auto artworkAt = [&artwork] (int x, int y) {
        return artwork.getPixelAt (x, y).interpolatedWith (artwork.getPixelAt (x, y + 1), 0.5f);
    };

    // A colour counts as close when each of its channels is within 4 of the other's.
    const auto close = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 4 && std::abs (a.getGreen() - b.getGreen()) <= 4
               && std::abs (a.getBlue() - b.getBlue()) <= 4;
    };

    const auto plain = image.getPixelAt (540, 160);
    EXPECT_TRUE (close (plain, artworkAt (540, 160))) << plain.toDisplayString (false) << ": the artwork, opaque";

    const auto marked = image.getPixelAt (1058, 893);
    // The scale corner is the artwork blended 25 % toward white.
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

    // 0.3334 and 0.3336 straddle saturate's step from OFF to SOFT, and 0.0834 is just over stages'
    // first step.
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
    // Values are snapped to parameterStep, so the default and the parameter can be compared
    // exactly.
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
        // The knob starts far from its default, so that a reset shows.
        setParameter (c.parameter, basicReverb < 0.5f ? 0.9f : 0.1f);

        // Two clicks in a row make the double-click that resets the knob.
        pointer.click (*slider);
        pointer.click (*slider);
        EXPECT_EQ (processor->getNormalisedValue (c.parameter), basicReverb) << id;
    }
}

// At a scale the window's last column and row of pixels are only partly the
// editor's. They show the artwork like the pixels beside them, not a light
// line of the colour behind it.
TEST_F (EditorTest, ArtworkReachesTheWindowsLastPixelsAtEveryStep)
{
    // The work area is set to 2560 × 1600 for every scale in the loop.
    ScopedUserArea::set (workArea (2560, 1600));
    openEditor();
    putOnDesktop();

    // The mean brightness of a line of pixels, away from the scale corner.
    const auto brightness = [] (const juce::Image& image, int x0, int y0, int dx, int dy, int count) {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += image.getPixelAt (x0 + dx * i, y0 + dy * i).getPerceivedBrightness();
        return 255.0 * sum / count;
    };

    for (int percent : { 75, 80, 90, 100, 110, 120, 130, 140, 150 })
    {
        // The percentage is written straight into the shared settings. setScaleFactor then makes
        // the editor take its size from it, as getBoundsInParent shows next.
        corvalune::UserSettings::uiScaling = percent;
        editor->setScaleFactor (1.0f);
        const auto size = editor->getBoundsInParent();
        // The window is sized to the scaled editor, so its last column and row are the editor's
        // edge.
        window.setSize (size.getWidth(), size.getHeight());
        const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        const int w = image.getWidth(), h = image.getHeight();

        // The top half of the last column must be as bright as the column beside it, within 1.5 of
        // 255. Using only the top half keeps the bright scale corner out of the average.
        EXPECT_NEAR (brightness (image, w - 1, 0, 0, 1, h / 2), brightness (image, w - 2, 0, 0, 1, h / 2), 1.5) << percent << "%: last column";
        // The same check runs on the left half of the last row, which is also away from the
        // corner.
        EXPECT_NEAR (brightness (image, 0, h - 1, 1, 0, w / 2), brightness (image, 0, h - 2, 1, 0, w / 2), 1.5) << percent << "%: last row";
    }
}
