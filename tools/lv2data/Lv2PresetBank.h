#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The factory bank as LV2 presets. A preset carries the plug-in's state block
// in the framework's LV2 state property, made from the preset file's text the
// way the plug-in wraps a preset file it loads. A host that applies the preset
// hands the plug-in that block, so the result is what choosing the preset in
// the editor gives: all seventeen values and the name. (The framework's
// wrapper has no control ports for the parameters, and its state restore reads
// only that block, so a preset cannot set values any other way.)
class Lv2PresetBank
{
public:
    // Reads every *.xml file in the folder, in name order. Fails on the first
    // file that is not a complete preset: the plug-in's document with every
    // parameter and a preset name that can be a file name.
    juce::Result load (const juce::File& folder);

    // presets.ttl: the presets with their labels and states.
    juce::String presetsTurtle() const;

    // The manifest's entries, one per preset, pointing to presets.ttl.
    juce::String manifestEntries() const;

private:
    struct Preset
    {
        juce::String name;
        juce::String uri;
        juce::String encodedState;
    };

    juce::Result add (const juce::File& file);

    std::vector<Preset> presets;
};
