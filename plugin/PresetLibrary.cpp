/*
 * Finds the plug-in's folders and handles the preset and settings files in them. The path runs
 * from the application-data folder (the static override, or the system's folder) to the maker
 * folder, the product folder and then its preset folder. Preset names are checked by
 * findPresetNameProblem before presetFileFor turns them into paths, and listPresets applies the
 * same check to the files it finds. Reads and writes pass through isPlainFile, so links, folders
 * and pipes are refused unless followOwnedLink has first resolved a link.
 */
#include "PresetLibrary.h"

#include "FactoryBank.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <climits>
 #include <cstdlib>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace corvalune
{
namespace
{
    const char* const makerFolderName = "Larkspire Sound";
    const char* const productFolderName = "Corvalune";
    const char* const presetFolderName = "Presets";
    const char* const presetExtension = ".xml";

    // A function-local static shared by every caller. It holds a default File until
    // setApplicationDataFolder sets it.
    juce::File& applicationDataOverride()
    {
        static juce::File folder;
        return folder;
    }

    juce::File makerFolder()
    {
        return getApplicationDataFolder().getChildFile (makerFolderName);
    }

    juce::File productFolder()
    {
        return makerFolder().getChildFile (productFolderName);
    }

    // Checks one character. Separators come first, then control characters, then the reserved set.
    // For example, '?' gives reservedCharacter and a tab gives controlCharacter. The reserved set
    // is tested only below 0x80.
    PresetNameProblem problemWithCharacter (juce::juce_wchar c) noexcept
    {
        if (c == '/' || c == '\\')
            return PresetNameProblem::folderSeparator;

        if (c < 0x20 || c == 0x7f)
            return PresetNameProblem::controlCharacter;

        if (c < 0x80 && std::strchr ("<>:\"|?*", (int) c) != nullptr)
            return PresetNameProblem::reservedCharacter;

        return PresetNameProblem::none;
    }

    // Windows maps these names, with any extension, to devices.
    bool isDeviceName (const juce::String& name)
    {
        // The match ignores case. For example, "com1.txt" and "NUL .xml" both reduce to a listed
        // stem.
        static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL",
                                                 "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                                 "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
        // Takes the text before the first dot and drops trailing spaces, so "nul .backup" gives
        // "nul".
        const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd();
        return devices.contains (stem, true);
    }
} // namespace

void setApplicationDataFolder (const juce::File& folder)
{
    applicationDataOverride() = folder;
}

juce::File getApplicationDataFolder()
{
    const auto& folder = applicationDataOverride();
    // A default File means no override is set.
    if (folder != juce::File())
        return folder;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::String presetRootFolder()
{
    return productFolder().getFullPathName();
}

juce::File presetFolder()
{
    return productFolder().getChildFile (presetFolderName);
}

void ensureUserFolders()
{
    for (const auto& folder : { makerFolder(), productFolder() })
        if (! folder.exists())
            folder.createDirectory();

    // Only a preset folder made here gets the factory bank: once the folder
    // exists, a preset the user deleted stays deleted.
    const auto presets = presetFolder();
    // An existing link named like the folder is left alone, even a dangling one. The presets are
    // written only when this call created the folder.
    if (! presets.exists() && ! presets.isSymbolicLink() && presets.createDirectory().wasOk())
        writeFactoryPresets (presets);
}

PresetNameProblem findPresetNameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return PresetNameProblem::empty;

    if (name == "." || name == "..")
        return PresetNameProblem::dotsOnly;

    // Counts bytes, not characters. For example, 100 two-byte characters make 200 bytes and pass,
    // but 101 fail.
    if (name.getNumBytesAsUTF8() > (size_t) longestPresetNameBytes)
        return PresetNameProblem::tooLong;

    // getAndAdvance decodes a whole character each step, so multi-byte characters are checked as
    // one.
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (const auto problem = problemWithCharacter (p.getAndAdvance()); problem != PresetNameProblem::none)
            return problem;

    // These checks come after the character checks, so "a/b " reports folderSeparator.
    if (name.endsWithChar (' ') || name.endsWithChar ('.'))
        return PresetNameProblem::endsInSpaceOrDot;

    if (isDeviceName (name))
        return PresetNameProblem::deviceName;

    return PresetNameProblem::none;
}

bool isValidPresetName (const juce::String& name)
{
    return findPresetNameProblem (name) == PresetNameProblem::none;
}

std::optional<juce::File> presetFileFor (const juce::String& name)
{
    if (! isValidPresetName (name))
        return std::nullopt;

    // A plain join: getChildFile would take a leading '~' as a home folder.
    const auto folder = presetFolder();
    // For example, the name "~x" becomes "<preset folder>/~x.xml".
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + presetExtension);

    // The checks above should make this hold; a name that resolves anywhere
    // else is refused all the same.
    if (file.getParentDirectory() != folder || file.getFileName() != name + presetExtension)
        return std::nullopt;

    return file;
}

juce::StringArray listPresets()
{
    juce::StringArray names;

    // Only the top level is searched, and links are not followed. isPlainFile below drops links
    // and anything that is not a regular file.
    for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto name = file.getFileNameWithoutExtension();
        if (isPlainFile (file) && isValidPresetName (name))
            names.add (name);
    }

    // The sort ignores case.
    names.sort (true);
    return names;
}

bool isPlainFile (const juce::File& file)
{
#if JUCE_WINDOWS
    // On Windows, only an existing file that is not a link passes.
    return file.existsAsFile() && ! file.isSymbolicLink();
#else
    struct stat info
    {
    };
    // lstat looks at the path itself, so a link to a regular file fails S_ISREG.
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

std::optional<juce::File> followOwnedLink (const juce::File& file)
{
    if (! file.isSymbolicLink())
        return file;

#if JUCE_WINDOWS
    // On Windows, every link is refused.
    return std::nullopt;
#else
    char resolved[PATH_MAX];
    // realpath resolves every link in the chain to the final path. It fails on a dangling link.
    if (realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return std::nullopt;

    struct stat info
    {
    };
    // The final path must be a regular file owned by the effective user.
    if (lstat (resolved, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != geteuid())
        return std::nullopt;

    return juce::File (juce::String::fromUTF8 (resolved));
#endif
}

std::optional<juce::MemoryBlock> readSmallFile (const juce::File& file, juce::int64 maxBytes)
{
    // The size is checked before opening, so an oversized file is never read.
    if (! isPlainFile (file) || file.getSize() > maxBytes)
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    // The file may grow between the size check and the read: read one byte
    // more than allowed to notice.
    juce::MemoryBlock content;
    // With maxBytes of 1048576, a file that grew to 1048577 bytes reads 1048577 bytes here and is
    // refused below.
    const auto bytesRead = in.readIntoMemoryBlock (content, maxBytes + 1);
    if ((juce::int64) bytesRead > maxBytes || in.getStatus().failed())
        return std::nullopt;

    return content;
}

bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes)
{
    // Moving the new file into place would remove an empty folder or a link
    // of that name: only a regular file is ever replaced.
    if ((target.exists() || target.isSymbolicLink()) && ! isPlainFile (target))
        return false;

    // The temporary file is hidden and sits beside the target, so the final move stays in one
    // folder.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // The stream lives in this block, so it is closed before the temporary file is moved over
        // the target.
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! out.write (data, numBytes))
            return false;

        // The flush pushes out buffered bytes, and the status check catches a write error that
        // appears only then.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // If the move fails, the target keeps its old content.
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace corvalune
