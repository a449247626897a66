#pragma once

#include <juce_core/juce_core.h>

// Mends to the Turtle files that the framework's LV2 helper writes, each
// expecting the helper's text exactly: a different framework version fails
// loudly here instead of shipping data nobody checked.
namespace frameworkturtle
{
// The manifest without its presets. The framework lists the plug-in's
// programs as presets that select a program by number; this plug-in has one
// program that stands for the current state, so selecting it does nothing.
[[nodiscard]] juce::String withoutPresets (const juce::String& manifest);

// The manifest's entry for the editor says that the user cannot resize it,
// as ui.ttl does: hosts choose their window before they read ui.ttl (jalv
// makes it a window of fixed size, which follows the editor's size, only when
// the manifest says so).
[[nodiscard]] juce::Result mendUiEntry (juce::String& manifest);

// dsp.ttl: the plug-in typed as a project, which its maintainer and release
// describe, and no maintainer mailbox when the maker has no e-mail address
// (an empty one names the file itself).
[[nodiscard]] juce::Result mendPluginDescription (juce::String& dsp);

// ui.ttl: "no user resize" is a feature, not extension data, and the options
// interface is extension data, not a feature.
[[nodiscard]] juce::Result mendUiDescription (juce::String& ui);
} // namespace frameworkturtle
