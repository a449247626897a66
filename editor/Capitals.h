#pragma once

#include <juce_core/juce_core.h>

// The text in capitals, for every script that has them ("ünïcødé" gives
// "ÜNÏCØDÉ"), whatever locale the host runs in: the framework's own
// upper-casing follows the C library's locale, which in a plain C locale
// knows only A to Z. One character for one, so lengths stay as they are.
[[nodiscard]] juce::String toCapitals (const juce::String& text);
