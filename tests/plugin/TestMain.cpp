#include "plugin/PresetLibrary.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor's parameter tree needs a message manager, as in a host. Every
// processor reads its settings and startup preset from the user's folder, so
// the whole run points that folder at a scratch one: tests never touch the
// real settings or presets.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);

    const auto scratch = juce::File::createTempFile ("corvalune-tests");
    scratch.createDirectory();
    corvalune::setApplicationDataFolder (scratch);
    // An existing, empty preset folder: processors start with every value at
    // 0 unless a test puts presets there.
    corvalune::presetFolder().createDirectory();

    const int result = RUN_ALL_TESTS();

    scratch.deleteRecursively();
    return result;
}
