/*
 * Tests for the editor's preset bar: the menu of presets, the next and previous arrows, and the
 * save dialog. They drive it on disk through presetFile() and the fixture's folder snapshots. The
 * menu tests build a menu state once with makePresetMenuState and then feed ids to
 * handlePresetMenuResult, counting the change and save callbacks through the fixture's counters.
 * The dialog tests open the dialog through the editor, press its buttons or send keys through the
 * window's peer, and then check the overlay, the message, the program name and the capitalised
 * label.
 */
#include "EditorTestSupport.h"

#include "editor/Capitals.h"
#include "editor/PresetMenu.h"
#include "plugin/Parameters.h"

#include <cstring>
#include <set>
#include <vector>

using namespace editortest;

namespace
{
// Flat copy of one popup menu item, so that whole menus can be compared with EXPECT_EQ.
struct MenuLine
{
    int id;
    juce::String text;
    bool separator;
    bool enabled;
    bool ticked;

    // Compares all five fields, so a line that changes only its enabled or ticked state still
    // fails the comparison.
    bool operator== (const MenuLine& other) const
    {
        return id == other.id && text == other.text && separator == other.separator
               && enabled == other.enabled && ticked == other.ticked;
    }
};

// Lets gtest print each line of a failed menu comparison, for example: 10001 'bright' disabled.
std::ostream& operator<< (std::ostream& stream, const MenuLine& line)
{
    return stream << line.id << " '" << line.text << "'" << (line.separator ? " separator" : "")
                  << (line.enabled ? "" : " disabled") << (line.ticked ? " ticked" : "");
}

// Walks the menu in its own order with MenuItemIterator, so the expected vectors must list items
// in the order the menu shows them.
std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        lines.push_back ({ item.itemID, item.text, item.isSeparator, item.isEnabled, item.isTicked });
    }

    return lines;
}

// Expected path of a preset in presetFolder(), for example "Cave" gives Cave.xml; it does not
// check that the file exists.
juce::File presetFile (const juce::String& name)
{
    return corvalune::presetFolder().getChildFile (name + ".xml");
}

// Fixture that adds preset helpers and counters; onChanged and onSave are passed as the menu
// callbacks and only count calls.
class PresetBarTest : public EditorTest
{
protected:
    // Saves the current state under each name, each with its own Decay.
    void savePresets (const juce::StringArray& names)
    {
        // The Decay values are (i + 1) / 10, so three names get 0.1, 0.2 and 0.3, and each preset
        // can be told apart after loading. An ASSERT failure here returns only from this helper.
        for (int i = 0; i < names.size(); ++i)
        {
            setParameter (corvalune::decayIndex, (float) (i + 1) / 10.0f);
            ASSERT_TRUE (processor->savePreset (names[i])) << names[i];
        }
    }

    // The dynamic_cast to a reference throws std::bad_cast if the overlay holds anything other
    // than an InputDialog.
    InputDialog& openSaveDialog()
    {
        editor->showSaveDialog();
        EXPECT_TRUE (overlay().isVisible());
        return dynamic_cast<InputDialog&> (*overlay().content);
    }

    // Incremented by onChanged.
    int changed = 0;
    // Incremented by onSave.
    int saveRequests = 0;
    const std::function<void()> onChanged = [this] { ++changed; };
    const std::function<void()> onSave = [this] { ++saveRequests; };
};
} // namespace

TEST_F (PresetBarTest, MenuListsThePresetsAsTheyWereWhenItOpened)
{
    savePresets ({ "echo", "Airy", "Cave", "bright", "Dome" });
    const auto state = makePresetMenuState (*processor, onChanged, onSave);
    CustomLookAndFeel lookAndFeel;

    // Items 1 and 2 come first, then a separator. The presets are sorted without regard to case
    // and numbered from 10000 in that order, so "bright" sits between "Airy" and "Cave".
    const std::vector<MenuLine> expected {
        { 1, "Save Preset", false, true, false },
        { 2, "Delete Preset", false, true, false },
        { 0, "", true, true, false },
        { 10000, "Airy", false, true, false },
        { 10001, "bright", false, true, false },
        { 10002, "Cave", false, true, false },
        { 10003, "Dome", false, true, false },
        { 10004, "echo", false, true, false },
    };
    EXPECT_EQ (linesOf (makePresetMenu (state, &lookAndFeel)), expected);

    // The folder changes while the menu is open; the ids keep their names.
    processor->loadPreset ("Airy");
    // The folder now differs from the state, which still holds the names it captured. Cave is gone
    // and Aardvark is new, yet id 10004 must still mean "echo".
    ASSERT_TRUE (presetFile ("Cave").deleteFile());
    savePresets ({ "Aardvark" });
    processor->loadPreset ("Airy");

    // 10004 - 10000 = 4, the fifth captured name, which is "echo".
    handlePresetMenuResult (10004, state);
    EXPECT_EQ (processor->getProgramName (0), "echo");
    EXPECT_EQ (changed, 1);

    // These ids lie outside 1, 2 and 10000 to 10004, so none should load, count a change or ask to
    // save.
    for (int id : { 0, 3, 9999, 10005, -1 })
        handlePresetMenuResult (id, state);

    EXPECT_EQ (processor->getProgramName (0), "echo") << "unknown ids do nothing";
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (saveRequests, 0);

    handlePresetMenuResult (1, state);
    EXPECT_EQ (saveRequests, 1);

    // Delete removes the current preset, echo. The first preset left in sorted order is Aardvark
    // (before Airy, bright and Dome), and it gets loaded.
    handlePresetMenuResult (2, state);
    EXPECT_FALSE (presetFile ("echo").exists()) << "the current preset is deleted";
    EXPECT_EQ (processor->getProgramName (0), "Aardvark") << "and the first one left loaded";
    EXPECT_EQ (changed, 2);
}

TEST_F (PresetBarTest, MenuActionsAndArrowsKeepTheLabelOnTheCurrentName)
{
    savePresets ({ "A", "b", "c" });
    processor->loadPreset ("A");
    openEditor();
    ASSERT_EQ (presetLabel().getText(), "A");

    auto& next = child<juce::Button> (nextChild);
    auto& previous = child<juce::Button> (previousChild);

    // From "A" the next arrow loads "b", and the label shows it in capitals.
    next.onClick();
    EXPECT_EQ (presetLabel().getText(), "B");
    previous.onClick();
    // Going back twice from B passes A and wraps to the last preset, c.
    previous.onClick();
    EXPECT_EQ (presetLabel().getText(), "C") << "wraps round";

    // The menu callback reaches the editor only through a SafePointer.
    const juce::Component::SafePointer<TidewellAudioProcessorEditor> safeEditor (editor.get());
    const auto state = makePresetMenuState (*processor, [safeEditor] { safeEditor->updatePresetLabel(); }, {});
    // Id 10001 is the second sorted name, "b".
    handlePresetMenuResult (10001, state);
    EXPECT_EQ (presetLabel().getText(), "B");
}

TEST_F (PresetBarTest, SaveDialogSavesUsableNamesAndRefusesOthersInPlace)
{
    struct Case
    {
        const char* name;
        bool saves;
    };

    // Usable names include non-ASCII letters. Refused names cover an empty name, path separators,
    // a reserved character, a trailing dot, a reserved device name and a control character.
    const Case cases[] = {
        { "My Hall", true },
        { "Größe Halle", true },
        { "", false },
        { "../Escape", false },
        { "Sub/Folder", false },
        { "Bad:Name", false },
        { "Trailing.", false },
        { "CON", false },
        { "Tab\tName", false },
    };

    processor->changeProgramName (0, "Start");
    openEditor();

    for (const auto& c : cases)
    {
        // The table holds UTF-8 bytes, so "Größe Halle" must be decoded as UTF-8.
        const auto name = juce::String::fromUTF8 (c.name);
        // Taken before each attempt, so a refusal can be shown to write nothing at all.
        const auto before = folder.snapshot();
        const auto previousName = processor->getProgramName (0);
        const auto previousLabel = presetLabel().getText();

        auto& dialog = openSaveDialog();
        ASSERT_EQ (dialog.buttons.size(), 2u);
        EXPECT_EQ (dialog.title, "Save Preset");
        EXPECT_EQ (dialog.buttons[0]->getButtonText(), "Save");
        EXPECT_EQ (dialog.buttons[1]->getButtonText(), "Cancel");

        dialog.textEditor.setText (name);
        dialog.buttons[0]->onClick();

        if (c.saves)
        {
            EXPECT_TRUE (presetFile (name).existsAsFile()) << name;
            EXPECT_EQ (processor->getProgramName (0), name);
            EXPECT_EQ (presetLabel().getText(), toCapitals (name));
            EXPECT_FALSE (overlay().isVisible()) << name;
            // A fresh menu state lists the new name, so the saved file reads back as a preset.
            EXPECT_TRUE (makePresetMenuState (*processor, {}, {}).names.contains (name));
            continue;
        }

        // On a refusal the same dialog object stays on screen, so the next round reopens the
        // editor's dialog over it.
        EXPECT_TRUE (overlay().isVisible()) << name << ": the dialog stays open";
        EXPECT_FALSE (dialog.message.empty()) << name << ": and says why";
        EXPECT_EQ (folder.snapshot(), before) << name << ": nothing written";
        EXPECT_EQ (processor->getProgramName (0), previousName) << name;
        EXPECT_EQ (presetLabel().getText(), previousLabel) << name;
    }

    // Opening again after a refused name must clear the old reason.
    auto& dialog = openSaveDialog();
    EXPECT_TRUE (dialog.message.empty()) << "a new dialog starts without a message";
}

TEST_F (PresetBarTest, SaveDialogRefusesANameItCannotWriteAndCancelSavesNothing)
{
    processor->changeProgramName (0, "Start");
    // A directory named Blocked.xml sits where the preset file would go, so a save with a valid
    // name fails on the write itself.
    ASSERT_TRUE (presetFile ("Blocked").createDirectory()); // a folder where the file would go
    openEditor();
    const auto before = folder.snapshot();

    auto& dialog = openSaveDialog();
    dialog.textEditor.setText ("Blocked");
    dialog.buttons[0]->onClick();
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_FALSE (dialog.message.empty());
    EXPECT_EQ (processor->getProgramName (0), "Start") << "the name is not kept after a failed write";
    EXPECT_EQ (presetLabel().getText(), "START");

    dialog.textEditor.setText ("Other");
    // buttons[1] is Cancel; the text typed before it must not be saved.
    dialog.buttons[1]->onClick();
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_EQ (folder.snapshot(), before);
    EXPECT_EQ (processor->getProgramName (0), "Start");
}

// Typing and keys go through the window, to whatever has the keyboard focus.
namespace
{
// Sends each character as its own key press through the window's peer, so the characters go to
// whichever component holds focus and not straight to the field.
void type (juce::Component& window, const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    }
}

// The window paints as its message loop would let it: the overlay brings the
// keyboard focus into the dialog when it paints.
void letPaint (juce::Component& window)
{
    // Twenty rounds of messages and repaints with 10 ms sleeps, about 200 ms in all, give the
    // overlay time to paint and move the focus into the dialog.
    for (int i = 0; i < 20; ++i)
    {
        dispatchPendingMessages();
        window.getPeer()->performAnyPendingRepaintsNow();
        juce::Thread::sleep (10);
    }
}

// Dispatches messages after the key, so any action the key triggers has run before the test
// checks.
void press (juce::Component& window, int keyCode)
{
    window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    dispatchPendingMessages();
}
} // namespace

// Each refusal says its own reason and leaves the typing in the field, after
// Return as after a click on Save; Escape cancels and Return saves.
TEST_F (PresetBarTest, SaveDialogSaysWhyItRefusesKeepsTheFocusAndTakesTheKeys)
{
    struct Case
    {
        juce::String typed;
        const char* reason; // a word the message must hold
    };

    const Case cases[] = {
        { "", "Type a name" },
        { "CON", "device" },
        { "..", "folder" },
        { juce::String::repeatedString ("x", 201), "201 bytes" },
        { "a/b", "/" },
    };

    processor->changeProgramName (0, "Start");
    openEditor();
    putOnDesktop();
    Pointer pointer (window);
    const auto before = folder.snapshot();

    auto& dialog = openSaveDialog();
    letPaint (window);
    ASSERT_TRUE (dialog.textEditor.hasKeyboardFocus (false)) << "the field takes the typing when the dialog opens";

    std::set<std::string> messages;

    for (const auto& c : cases)
    {
        // Each case is tried with Return and with a click on Save, and the two must give the same
        // result.
        for (const bool byMouse : { false, true })
        {
            const auto how = juce::String (byMouse ? "Save clicked" : "Return") + " on " + c.typed.quoted();
            dialog.textEditor.clear();
            type (window, c.typed);
            ASSERT_EQ (dialog.textEditor.getText(), c.typed) << how;

            if (byMouse)
                pointer.click (*dialog.buttons[0]);
            else
                press (window, juce::KeyPress::returnKey);

            EXPECT_TRUE (overlay().isVisible()) << how;
            EXPECT_TRUE (juce::String (dialog.message).contains (c.reason)) << how << ": " << dialog.message;
            EXPECT_TRUE (dialog.textEditor.hasKeyboardFocus (false)) << how;
            messages.insert (dialog.message);

            // A "z" typed after the refusal must reach the field, which shows that the focus
            // stayed there.
            type (window, "z");
            EXPECT_EQ (dialog.textEditor.getText(), c.typed + "z") << how << ": typing goes on in the field";
        }
    }

    // Five cases give five distinct messages, so no two reasons share a text.
    EXPECT_EQ (messages.size(), std::size (cases)) << "one message per reason";
    EXPECT_EQ (folder.snapshot(), before);
    EXPECT_EQ (presetLabel().getText(), "START");

    dialog.textEditor.clear();
    type (window, "Other");
    press (window, juce::KeyPress::escapeKey);
    EXPECT_FALSE (overlay().isVisible()) << "Escape cancels";
    EXPECT_EQ (folder.snapshot(), before);

    openSaveDialog();
    letPaint (window);
    ASSERT_TRUE (dialog.textEditor.hasKeyboardFocus (false)) << "and when it opens again";
    type (window, "Keyboard Hall");
    press (window, juce::KeyPress::returnKey);
    EXPECT_FALSE (overlay().isVisible()) << "Return saves";
    EXPECT_TRUE (presetFile ("Keyboard Hall").existsAsFile());
    EXPECT_EQ (presetLabel().getText(), "KEYBOARD HALL");
}

// A file that does not read as a preset is passed over by the arrows, so each
// press changes the preset; when none reads, the arrows change nothing.
TEST_F (PresetBarTest, ArrowsPassOverFilesThatDoNotReadAsPresets)
{
    struct Kind
    {
        const char* what;
        const char* content;
    };

    // Four ways a file can fail to read as a preset: cut off, a different root element, empty, and
    // invalid UTF-8.
    const Kind kinds[] = {
        { "cut short", "<Corvalune><PARAM id=\"Decay\" valu" },
        { "another kind of document", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Other><PresetName>Other</PresetName></Other>" },
        { "empty", "" },
        { "not UTF-8", "<Corvalune><PresetName>\xff</PresetName></Corvalune>" },
    };

    // Deletes only the files directly in the preset folder, not its subfolders, then writes each
    // named file byte for byte.
    const auto writeFiles = [this] (std::initializer_list<std::pair<const char*, const char*>> files) {
        for (const auto& file : corvalune::presetFolder().findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
        for (const auto& [name, content] : files)
            presetFile (name).replaceWithData (content, std::strlen (content));
    };

    openEditor();
    putOnDesktop();
    Pointer pointer (window);
    auto& next = child<juce::Button> (nextChild);
    auto& previous = child<juce::Button> (previousChild);

    const auto text = [] (const char* name, float decay) { return testsupport::presetText (name, decay).toStdString(); };
    // Valid presets with distinct Decay values, so the loaded one can be identified by Decay as
    // well as by its label.
    const std::string a = text ("A", 0.1f), c = text ("C", 0.3f), d = text ("D", 0.4f);

    struct Press
    {
        juce::Button* arrow;
        const char* label;
        float decay;
    };

    // Starting from A, next skips B: C, D, then wraps to A, then C. Previous from C skips B back
    // to A, then wraps to D, C and A.
    const Press presses[] = {
        { &next, "C", 0.3f },
        { &next, "D", 0.4f },
        { &next, "A", 0.1f },
        { &next, "C", 0.3f },
        { &previous, "A", 0.1f },
        { &previous, "D", 0.4f },
        { &previous, "C", 0.3f },
        { &previous, "A", 0.1f },
    };

    for (const auto& kind : kinds)
    {
        // Only B changes between rounds; each round writes a different unreadable kind into it.
        writeFiles ({ { "A", a.c_str() }, { "B", kind.content }, { "C", c.c_str() }, { "D", d.c_str() } });
        ASSERT_TRUE (processor->loadPreset ("A"));

        for (const auto& p : presses)
        {
            pointer.click (*p.arrow);
            EXPECT_EQ (presetLabel().getText(), p.label) << kind.what;
            EXPECT_NEAR (processor->getNormalisedValue (corvalune::decayIndex), p.decay, 1.0e-6f) << kind.what;
        }
    }

    // No file reads, so every arrow click must leave both the name and Decay as they were.
    writeFiles ({ { "A", kinds[0].content }, { "B", kinds[1].content }, { "C", kinds[2].content } });
    processor->changeProgramName (0, "Current");
    setParameter (corvalune::decayIndex, 0.5f);

    for (auto* arrow : { &next, &previous, &next, &next, &previous })
    {
        pointer.click (*arrow);
        EXPECT_EQ (presetLabel().getText(), "CURRENT") << "no file reads";
        EXPECT_FLOAT_EQ (processor->getNormalisedValue (corvalune::decayIndex), 0.5f);
    }

    // Once a single file reads, the very next click loads it.
    presetFile ("D").replaceWithText (testsupport::presetText ("D", 0.4f));
    pointer.click (next);
    EXPECT_EQ (presetLabel().getText(), "D") << "nothing sticks once a file reads";
}
