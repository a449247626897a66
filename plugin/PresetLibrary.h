#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where the user's presets and settings live, and the file handling they
// share. Everything here runs on the message thread.
namespace corvalune
{
// Preset and settings files larger than this are never read: no file of
// ours comes near it, and a huge one must not exhaust memory.
constexpr juce::int64 maxUserFileBytes = 1 << 20;

// The user application-data folder that the maker folder sits in. Tests point
// it at a scratch folder so that they never touch the real one; a default
// File goes back to the system's folder.
void setApplicationDataFolder (const juce::File& folder);
[[nodiscard]] juce::File getApplicationDataFolder();

// The product folder (maker folder, then "Corvalune"), as a path.
[[nodiscard]] juce::String presetRootFolder();

// The product folder's "Presets" folder.
[[nodiscard]] juce::File presetFolder();

// Creates the maker, product and preset folders, each only when missing, and
// writes the factory presets into a preset folder that it creates.
void ensureUserFolders();

// Longest preset name, in bytes of UTF-8. Most file systems cap a file name
// at 255 bytes, and a save first writes a temporary file whose name adds some
// 20 bytes to the preset's.
constexpr int longestPresetNameBytes = 200;

// Why a name cannot be a preset file, in the order the checks are made.
enum class PresetNameProblem
{
    none,
    empty,
    dotsOnly,          // "." or ".."
    tooLong,           // over longestPresetNameBytes
    folderSeparator,   // '/' or '\'
    controlCharacter,  // tab, line break and the like
    reservedCharacter, // < > : " | ? *, which Windows refuses
    endsInSpaceOrDot,  // Windows drops them, so the file would get another name
    deviceName         // CON, NUL, COM1... with any extension
};

[[nodiscard]] PresetNameProblem findPresetNameProblem (const juce::String& name);

// A name the preset folder can hold as "<name>.xml": one without a problem
// above. Names from state blocks and preset files are untrusted, so every
// file operation checks this first.
[[nodiscard]] bool isValidPresetName (const juce::String& name);

// The file of a preset, or nothing when the name is not valid.
[[nodiscard]] std::optional<juce::File> presetFileFor (const juce::String& name);

// Names of the loadable files in the preset folder (without extension),
// sorted ignoring case.
[[nodiscard]] juce::StringArray listPresets();

// The whole content of a regular file of at most maxBytes (links, folders,
// pipes and larger files are refused).
[[nodiscard]] std::optional<juce::MemoryBlock> readSmallFile (const juce::File& file, juce::int64 maxBytes = maxUserFileBytes);

// A regular file that is not a link.
[[nodiscard]] bool isPlainFile (const juce::File& file);

// The file to read and write in place of a path the user may have linked
// elsewhere (dotfile managers keep settings that way): the path itself when it
// is not a link; for a link, the regular file it finally leads to when the
// user owns it; nothing for any other link (to a folder, a device, nowhere,
// or a file of another user, which the plug-in has no business rewriting).
// Links are refused on Windows, where the owner is not checked.
[[nodiscard]] std::optional<juce::File> followOwnedLink (const juce::File& file);

// Writes the bytes to a temporary file beside the target and moves it over the
// target only when every byte was written, so a failed write leaves the old
// file as it was. Only a missing target or a regular file is replaced.
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes);
} // namespace corvalune
