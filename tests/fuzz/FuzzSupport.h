#pragma once

#include "plugin/PresetLibrary.h"
#include "plugin/TidewellAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: JUCE set up once as in a host, the user's
// folders moved to a scratch folder (the fuzzers never touch the real ones),
// and one prepared processor reused for every input.
namespace fuzzsupport
{
inline const juce::File& scratchFolder()
{
    static const juce::File folder = [] {
        auto created = juce::File::createTempFile ("corvalune-fuzz");
        created.createDirectory();
        return created;
    }();
    return folder;
}

// What a host gives the plug-in: JUCE set up, then one processor, made after
// the user's folders were moved to the scratch folder and prepared once.
struct Host
{
    struct UseScratchFolder
    {
        UseScratchFolder() { corvalune::setApplicationDataFolder (scratchFolder()); }
    };

    juce::ScopedJuceInitialiser_GUI juce;
    UseScratchFolder useScratchFolder;
    TidewellAudioProcessor processor;

    Host()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    ~Host() { scratchFolder().deleteRecursively(); }
};

inline TidewellAudioProcessor& processor()
{
    static Host host;
    return host.processor;
}

// A finding: printed and turned into a crash that libFuzzer records.
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// One short block through the engines, which must stay finite.
inline void processSomeAudio (TidewellAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (channel, i, i == 0 ? 1.0f : 0.0f);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                fail ("the engines produced a non-finite sample");
}

inline std::array<float, corvalune::numParameters> values (TidewellAudioProcessor& p)
{
    std::array<float, corvalune::numParameters> result {};
    for (int index = 0; index < corvalune::numParameters; ++index)
    {
        result[(size_t) index] = p.getNormalisedValue (index);
        if (! (result[(size_t) index] >= 0.0f && result[(size_t) index] <= 1.0f))
            fail ("a parameter left 0..1");
    }
    return result;
}
} // namespace fuzzsupport
