// Arbitrary bytes as a preset file, and as a preset name for every preset
// operation. The input is NAME, a zero byte, then the file's content (an
// input without a zero byte is all content). No operation may leave a file
// anywhere but in the preset folder.

#include "FuzzSupport.h"

#include <cstring>

namespace
{
void checkNothingOutsideThePresetFolder()
{
    const auto root = fuzzsupport::scratchFolder();
    const auto presets = corvalune::presetFolder();
    const auto settings = juce::File (corvalune::presetRootFolder()).getChildFile ("Settings.json");

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        const bool expected = file == settings || file == presets || file.getParentDirectory() == presets
                              || presets.isAChildOf (file);
        if (! expected)
            fuzzsupport::fail (("a file outside the preset folder: " + file.getFullPathName()).toRawUTF8());
        if (file.getParentDirectory() == presets && entry.isDirectory())
            fuzzsupport::fail ("a folder inside the preset folder");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto* content = zero != nullptr ? zero + 1 : bytes;
    const auto contentSize = size - (size_t) (content - bytes);
    const auto name = zero != nullptr ? juce::String::fromUTF8 (bytes, (int) (zero - bytes)) : juce::String ("Fuzz");

    auto& p = fuzzsupport::processor();
    corvalune::ensureUserFolders();
    const auto file = corvalune::presetFolder().getChildFile ("Fuzz.xml");
    if (! file.replaceWithData (content, contentSize))
        file.create();

    if (p.loadPreset ("Fuzz"))
        fuzzsupport::processSomeAudio (p);
    fuzzsupport::values (p);

    if (p.savePreset (name) != corvalune::isValidPresetName (name))
        fuzzsupport::fail ("savePreset disagrees with isValidPresetName");
    p.loadPreset (name);
    p.changeProgramName (0, name);
    p.deleteCurrentPreset();
    p.nextPreset();
    p.previousPreset();
    fuzzsupport::values (p);

    checkNothingOutsideThePresetFolder();
    for (const auto& child : corvalune::presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
        child.deleteRecursively();

    return 0;
}
