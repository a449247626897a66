#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TidewellAudioProcessor;

// The menu under the preset name: save, delete, then every stored preset.
// It works on copies taken when it opens, so the folder may change while it
// is open without changing what an item means. Message thread only.
struct PresetMenuState
{
    std::function<void()> onChanged; // refreshes the editor's preset name
    juce::StringArray names;         // the presets as listed at opening
    std::function<void()> onSave;    // opens the save dialog
    TidewellAudioProcessor* processor = nullptr;
};

enum PresetMenuIds
{
    savePresetId = 1,
    deletePresetId = 2,
    firstPresetId = 10000
};

// The state for a menu opening now: the preset folder is listed here.
[[nodiscard]] PresetMenuState makePresetMenuState (TidewellAudioProcessor& processor,
                                                   std::function<void()> onChanged,
                                                   std::function<void()> onSave);

[[nodiscard]] juce::PopupMenu makePresetMenu (const PresetMenuState& state, juce::LookAndFeel* lookAndFeel);

// Lists the presets and shows the menu at the mouse; the choice is handled
// later, from the message loop.
void showPresetMenu (TidewellAudioProcessor& processor, juce::LookAndFeel& lookAndFeel,
                     std::function<void()> onChanged, std::function<void()> onSave);

// Carries out the chosen item; 0 (a dismissed menu) and unknown ids do nothing.
void handlePresetMenuResult (int itemId, const PresetMenuState& state);
