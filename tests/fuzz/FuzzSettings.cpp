// Arbitrary bytes as the settings file.

#include "FuzzSupport.h"

#include "plugin/UserSettings.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using corvalune::UserSettings;

    fuzzsupport::processor(); // JUCE and the scratch folder
    const auto file = UserSettings::file();
    file.deleteFile();
    file.create();
    file.appendData (data, size);

    UserSettings::uiScaling = 100;
    UserSettings::load();

    // Loading never rewrites a file that exists.
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    if (after.getSize() != size || (size > 0 && std::memcmp (after.getData(), data, size) != 0))
        fuzzsupport::fail ("load changed the settings file");

    // Whatever was read survives a save and a load.
    const int read = UserSettings::uiScaling;
    if (! UserSettings::save())
        fuzzsupport::fail ("save failed");
    UserSettings::uiScaling = read == 100 ? 101 : 100;
    UserSettings::load();
    if (UserSettings::uiScaling != read)
        fuzzsupport::fail ("a saved value did not load back");

    return 0;
}
