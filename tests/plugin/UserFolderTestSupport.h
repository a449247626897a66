#pragma once

#include "plugin/PresetLibrary.h"
#include "plugin/StateDocument.h"

#include <juce_core/juce_core.h>

// A fresh user application-data folder for one test, with helpers to put
// files in its preset folder.
namespace testsupport
{
class ScratchUserFolder
{
public:
    enum class Start
    {
        emptyPresetFolder, // a user who has deleted every preset: nothing is written for them
        nothing            // a new user: the first processor writes the factory bank
    };

    explicit ScratchUserFolder (Start start = Start::emptyPresetFolder)
    {
        root.createDirectory();
        corvalune::setApplicationDataFolder (root);
        if (start == Start::emptyPresetFolder)
            corvalune::presetFolder().createDirectory();
    }

    ~ScratchUserFolder()
    {
        corvalune::setApplicationDataFolder (previous);
        root.deleteRecursively();
    }

    juce::File presetFile (const juce::String& fileName) const
    {
        return corvalune::presetFolder().getChildFile (fileName);
    }

    // Writes the text into the preset folder (created when missing).
    juce::File writePreset (const juce::String& fileName, const juce::String& text) const
    {
        const auto file = presetFile (fileName);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    // Every path under the root with its size, to show that nothing changed.
    juce::StringArray snapshot() const
    {
        juce::StringArray entries;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
            entries.add (entry.getFile().getRelativePathFrom (root) + " " + juce::String (entry.getFileSize()));
        entries.sort (false);
        return entries;
    }

    const juce::File previous = corvalune::getApplicationDataFolder();
    const juce::File root = juce::File::createTempFile ("corvalune-user");
};

// A preset document as the plug-in writes it, with the given Decay value.
inline juce::String presetText (const juce::String& presetName, float decay)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Corvalune><PARAM id=\"Decay\" value=\""
           + juce::String (decay) + "\"/><PresetName>" + presetName + "</PresetName></Corvalune>";
}

// A state block around an XML text, or around raw bytes taken as they are.
inline juce::MemoryBlock blockFor (const juce::String& text)
{
    return corvalune::wrapStateText (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

inline juce::MemoryBlock blockFor (const char* bytes)
{
    return corvalune::wrapStateText (bytes, strlen (bytes));
}
} // namespace testsupport
