/*
 * Builds and runs the preset popup. makePresetMenuState lists the preset folder once,
 * makePresetMenu turns that list into items, and showPresetMenu shows them asynchronously.
 * handlePresetMenuResult then maps the chosen id back onto that same list, so a preset's id is
 * firstPresetId plus its index at opening.
 */
#include "PresetMenu.h"

#include "plugin/PresetLibrary.h"
#include "plugin/TidewellAudioProcessor.h"

namespace
{
// Runs a callback only if one is set, so an empty onChanged or onSave is allowed.
void call (const std::function<void()>& function)
{
    if (function)
        function();
}
} // namespace

PresetMenuState makePresetMenuState (TidewellAudioProcessor& processor,
                                     std::function<void()> onChanged,
                                     std::function<void()> onSave)
{
    return { std::move (onChanged), corvalune::listPresets(), std::move (onSave), &processor };
}

juce::PopupMenu makePresetMenu (const PresetMenuState& state, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);

    menu.addItem (savePresetId, "Save Preset");
    menu.addItem (deletePresetId, "Delete Preset");
    menu.addSeparator();

    for (int i = 0; i < state.names.size(); ++i)
        menu.addItem (firstPresetId + i, state.names[i]);

    return menu;
}

void showPresetMenu (TidewellAudioProcessor& processor, juce::LookAndFeel& lookAndFeel,
                     std::function<void()> onChanged, std::function<void()> onSave)
{
    auto state = makePresetMenuState (processor, std::move (onChanged), std::move (onSave));
    auto menu = makePresetMenu (state, &lookAndFeel);

    // The state moves into the callback, so the names and callbacks outlive this call until the
    // menu answers.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [state = std::move (state)] (int itemId) { handlePresetMenuResult (itemId, state); });
}

void handlePresetMenuResult (int itemId, const PresetMenuState& state)
{
    if (itemId == savePresetId)
    {
        call (state.onSave);
        return;
    }

    // Save needs no processor, but delete and load do; with a null processor they are ignored.
    if (state.processor == nullptr)
        return;

    if (itemId == deletePresetId)
    {
        state.processor->deleteCurrentPreset();
        call (state.onChanged);
        return;
    }

    // For example, id 10002 gives index 2, the third name listed. A dismissed menu's 0 gives
    // -10000, which is out of range and does nothing.
    const auto index = itemId - firstPresetId;
    if (! juce::isPositiveAndBelow (index, state.names.size()))
        return;

    state.processor->loadPreset (state.names[index]);
    call (state.onChanged);
}
