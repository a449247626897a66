// corvalune-lv2-data: completes an LV2 bundle whose Turtle files the
// framework's helper has just written: lists the factory bank as presets
// (presets.ttl) and mends the framework's descriptions.
//
// Usage: corvalune-lv2-data BUNDLE_FOLDER PRESET_FOLDER

#include "FrameworkTurtle.h"
#include "Lv2PresetBank.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "corvalune-lv2-data: " << message << "\n";
    return 1;
}

// Reads a Turtle file of the bundle (an empty text when there is none yet),
// lets the change work on it and writes it back.
template <typename Change>
juce::Result rewrite (const juce::File& file, Change&& change)
{
    auto text = file.loadFileAsString();
    if (const auto result = change (text); result.failed())
        return juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());

    if (! file.replaceWithText (text, false, false, "\n"))
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    return juce::Result::ok();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: corvalune-lv2-data BUNDLE_FOLDER PRESET_FOLDER");

    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto bundle = here.getChildFile (argv[1]);
    const auto presetFolder = here.getChildFile (argv[2]);

    Lv2PresetBank bank;
    if (const auto result = bank.load (presetFolder); result.failed())
        return fail (result.getErrorMessage());

    if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
        return fail ("no manifest.ttl in " + bundle.getFullPathName());

    const auto withFactoryPresets = [&bank] (juce::String& manifest) {
        manifest = frameworkturtle::withoutPresets (manifest) + bank.manifestEntries();
        return frameworkturtle::mendUiEntry (manifest);
    };
    const auto presetData = [&bank] (juce::String& text) {
        text = bank.presetsTurtle();
        return juce::Result::ok();
    };

    for (const auto& result : { rewrite (bundle.getChildFile ("presets.ttl"), presetData),
                                rewrite (bundle.getChildFile ("dsp.ttl"), frameworkturtle::mendPluginDescription),
                                rewrite (bundle.getChildFile ("ui.ttl"), frameworkturtle::mendUiDescription),
                                rewrite (bundle.getChildFile ("manifest.ttl"), withFactoryPresets) })
        if (result.failed())
            return fail (result.getErrorMessage());

    return 0;
}
