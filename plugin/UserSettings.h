#pragma once

#include <juce_core/juce_core.h>

namespace corvalune
{
// The settings every instance in the process shares, kept in Settings.json in
// the product folder. Message thread only; not locked.
struct UserSettings
{
    // Editor size in percent. No range check here: the editor limits the
    // scale it applies.
    static inline int uiScaling = 100;

    // Reads the file, or writes it with the current values when it is missing.
    // A file that is not JSON, has no "UiScaling", is too large or is not a
    // regular file changes nothing and is left as it is. A link to a regular
    // file of the user's is read and written through (followOwnedLink).
    static void load();

    // Writes the current values. Returns whether the file was written.
    static bool save();

    [[nodiscard]] static juce::File file();
};
} // namespace corvalune
