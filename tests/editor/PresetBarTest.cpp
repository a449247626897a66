#include "EditorTestSupport.h"

#include "editor/PresetMenu.h"
#include "plugin/Parameters.h"

#include <vector>

using namespace editortest;

namespace
{
struct MenuLine
{
    int id;
    juce::String text;
    bool separator;
    bool enabled;
    bool ticked;

    bool operator== (const MenuLine& other) const
    {
        return id == other.id && text == other.text && separator == other.separator
               && enabled == other.enabled && ticked == other.ticked;
    }
};

std::ostream& operator<< (std::ostream& stream, const MenuLine& line)
{
    return stream << line.id << " '" << line.text << "'" << (line.separator ? " separator" : "")
                  << (line.enabled ? "" : " disabled") << (line.ticked ? " ticked" : "");
}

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

juce::File presetFile (const juce::String& name)
{
    return corvalune::presetFolder().getChildFile (name + ".xml");
}

class PresetBarTest : public EditorTest
{
protected:
    // Saves the current state under each name, each with its own Decay.
    void savePresets (const juce::StringArray& names)
    {
        for (int i = 0; i < names.size(); ++i)
        {
            setParameter (corvalune::decayIndex, (float) (i + 1) / 10.0f);
            ASSERT_TRUE (processor->savePreset (names[i])) << names[i];
        }
    }

    InputDialog& openSaveDialog()
    {
        editor->showSaveDialog();
        EXPECT_TRUE (overlay().isVisible());
        return dynamic_cast<InputDialog&> (*overlay().content);
    }

    int changed = 0;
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

    const std::vector<MenuLine> expected {
        { 1, "Save Preset", false, true, false },   { 2, "Delete Preset", false, true, false },
        { 0, "", true, true, false },               { 10000, "Airy", false, true, false },
        { 10001, "bright", false, true, false },    { 10002, "Cave", false, true, false },
        { 10003, "Dome", false, true, false },      { 10004, "echo", false, true, false },
    };
    EXPECT_EQ (linesOf (makePresetMenu (state, &lookAndFeel)), expected);

    // The folder changes while the menu is open; the ids keep their names.
    processor->loadPreset ("Airy");
    ASSERT_TRUE (presetFile ("Cave").deleteFile());
    savePresets ({ "Aardvark" });
    processor->loadPreset ("Airy");

    handlePresetMenuResult (10004, state);
    EXPECT_EQ (processor->getProgramName (0), "echo");
    EXPECT_EQ (changed, 1);

    for (int id : { 0, 3, 9999, 10005, -1 })
        handlePresetMenuResult (id, state);

    EXPECT_EQ (processor->getProgramName (0), "echo") << "unknown ids do nothing";
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (saveRequests, 0);

    handlePresetMenuResult (1, state);
    EXPECT_EQ (saveRequests, 1);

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

    next.onClick();
    EXPECT_EQ (presetLabel().getText(), "B");
    previous.onClick();
    previous.onClick();
    EXPECT_EQ (presetLabel().getText(), "C") << "wraps round";

    const juce::Component::SafePointer<TidewellAudioProcessorEditor> safeEditor (editor.get());
    const auto state = makePresetMenuState (*processor, [safeEditor] { safeEditor->updatePresetLabel(); }, {});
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

    const Case cases[] = {
        { "My Hall", true },      { "Größe Halle", true },  { "", false },
        { "../Escape", false },   { "Sub/Folder", false },  { "Bad:Name", false },
        { "Trailing.", false },   { "CON", false },         { "Tab\tName", false },
    };

    processor->changeProgramName (0, "Start");
    openEditor();

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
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
            EXPECT_EQ (presetLabel().getText(), name.toUpperCase());
            EXPECT_FALSE (overlay().isVisible()) << name;
            EXPECT_TRUE (makePresetMenuState (*processor, {}, {}).names.contains (name));
            continue;
        }

        EXPECT_TRUE (overlay().isVisible()) << name << ": the dialog stays open";
        EXPECT_FALSE (dialog.message.empty()) << name << ": and says why";
        EXPECT_EQ (folder.snapshot(), before) << name << ": nothing written";
        EXPECT_EQ (processor->getProgramName (0), previousName) << name;
        EXPECT_EQ (presetLabel().getText(), previousLabel) << name;
    }

    auto& dialog = openSaveDialog();
    EXPECT_TRUE (dialog.message.empty()) << "a new dialog starts without a message";
}

TEST_F (PresetBarTest, SaveDialogRefusesANameItCannotWriteAndCancelSavesNothing)
{
    processor->changeProgramName (0, "Start");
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
    dialog.buttons[1]->onClick();
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_EQ (folder.snapshot(), before);
    EXPECT_EQ (processor->getProgramName (0), "Start");
}
