#pragma once

#include <juce_core/juce_core.h>

// The factory presets, built into the plug-in so that every user gets them
// however the plug-in was installed.
namespace corvalune
{
// The number of presets in the bank.
[[nodiscard]] int numFactoryPresets();

// Writes every factory preset into the folder as "<name>.xml". A file or link
// that is already there is left as it is: it may be the user's own edit.
// Returns how many files were written.
int writeFactoryPresets (const juce::File& folder);
} // namespace corvalune
