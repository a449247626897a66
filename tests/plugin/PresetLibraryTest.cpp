/*
 * Tests the preset library and factory bank against a scratch user folder: which files the list
 * shows and in what order, how loading, saving, deleting and next/previous browsing change the
 * processor's program name and values, and which names may touch the file system at all. The
 * fixture's processor starts with an empty preset folder. The FactoryBank tests start from
 * Start::nothing, where the first processor writes the bank. Values are checked through the Decay
 * parameter, which each preset text sets to its own number, so a load shows in both the name and
 * the decay.
 */
#include "ProcessorTestSupport.h"
#include "plugin/FactoryBank.h"
#include "UserFolderTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
class PresetLibrary : public testing::Test
{
protected:
    // Declared before processor so it is built first: members initialise in declaration order, and
    // the processor already reads the user folder in its constructor.
    ScratchUserFolder user;
    std::unique_ptr<TidewellAudioProcessor> processor = makeProcessor();

    // Decay in its normalised 0..1 form, the number presetText writes, so a preset written with
    // 0.3f reads back here as 0.3f.
    float decay() const { return processor->getNormalisedValue (corvalune::decayIndex); }
    juce::String name() const { return processor->getProgramName (0); }

    // File names in mixed case and out of order, so the expected list Alpha, bravo, Charlie shows
    // the sort ignores case; a case-sensitive sort would put bravo last.
    void writeAlphabet() const
    {
        user.writePreset ("Charlie.xml", presetText ("Charlie", 0.3f));
        user.writePreset ("Alpha.xml", presetText ("Alpha", 0.1f));
        user.writePreset ("bravo.xml", presetText ("bravo", 0.2f));
    }
};
} // namespace

TEST_F (PresetLibrary, AnEmptyPresetFolderStaysEmptyAndTheProcessorStartsUnnamed)
{
    EXPECT_EQ (corvalune::presetRootFolder(), user.root.getChildFile ("Larkspire Sound/Corvalune").getFullPathName());
    // "-----" is the name of a processor that has loaded nothing.
    EXPECT_EQ (name(), "-----");
    EXPECT_TRUE (corvalune::listPresets().isEmpty());
}

TEST (FactoryBank, FirstProcessorOfANewUserWritesTheBankAndStartsAsBasicReverb)
{
    // Unlike the fixture's default start, this leaves no presets, so the first processor writes
    // the bank.
    ScratchUserFolder user { ScratchUserFolder::Start::nothing };
    const auto processor = makeProcessor();

    EXPECT_TRUE (user.root.getChildFile ("Larkspire Sound/Corvalune/Presets").isDirectory());
    // The bank's source folder: the user copies must match it file for file, byte for byte, and
    // its count must equal numFactoryPresets, so a file added on one side only fails here.
    const auto factoryFiles = juce::File (CORVALUNE_PRESET_FOLDER).findChildFiles (juce::File::findFiles, false, "*.xml");
    EXPECT_EQ (factoryFiles.size(), corvalune::numFactoryPresets());
    EXPECT_EQ (corvalune::listPresets().size(), factoryFiles.size());
    for (const auto& file : factoryFiles)
        EXPECT_TRUE (user.presetFile (file.getFileName()).hasIdenticalContentTo (file)) << file.getFileName();

    // Having written the bank, the new processor loads Basic Reverb instead of staying at "-----".
    EXPECT_EQ (processor->getProgramName (0), "Basic Reverb");
}

TEST (FactoryBank, WrittenOnlyIntoAFolderItMakesAndNeverOverAFile)
{
    ScratchUserFolder user { ScratchUserFolder::Start::nothing };
    makeProcessor();

    // The user deletes one preset and changes another: later instances write nothing.
    ASSERT_TRUE (user.presetFile ("Cathedral.xml").deleteFile());
    const auto edited = presetText ("Basic Reverb", 0.9f);
    user.writePreset ("Basic Reverb.xml", edited);
    // Snapshot of the whole scratch folder; equality after the second processor shows the deleted
    // file did not come back and the edit was not overwritten.
    const auto before = user.snapshot();
    makeProcessor();
    EXPECT_EQ (user.snapshot(), before);

    // Asked for the whole bank, the writer adds only what is missing.
    EXPECT_EQ (corvalune::writeFactoryPresets (corvalune::presetFolder()), 1);
    EXPECT_TRUE (user.presetFile ("Cathedral.xml").existsAsFile());
    EXPECT_EQ (user.presetFile ("Basic Reverb.xml").loadFileAsString(), edited);
}

TEST_F (PresetLibrary, ListIgnoresCaseAndBrowsingWrapsRound)
{
    writeAlphabet();
    EXPECT_EQ (corvalune::listPresets(), juce::StringArray ({ "Alpha", "bravo", "Charlie" }));

    // Not in the list yet: both directions start at the first entry.
    processor->nextPreset();
    EXPECT_EQ (name(), "Alpha");
    processor->changeProgramName (0, "-----");
    processor->previousPreset();
    EXPECT_EQ (name(), "Alpha");
    EXPECT_FLOAT_EQ (decay(), 0.1f);

    // From the first entry, previous wraps to the last: Alpha goes to Charlie, with Charlie's
    // decay.
    processor->previousPreset();
    EXPECT_EQ (name(), "Charlie");
    EXPECT_FLOAT_EQ (decay(), 0.3f);
    // Next from the last entry wraps back to the first.
    processor->nextPreset();
    EXPECT_EQ (name(), "Alpha");
    processor->nextPreset();
    EXPECT_EQ (name(), "bravo");
    EXPECT_FLOAT_EQ (decay(), 0.2f);
    processor->previousPreset();
    EXPECT_EQ (name(), "Alpha");

    // The comparison is exact: "alpha" is not in the list.
    processor->changeProgramName (0, "alpha");
    // "alpha" matches no entry, so previous falls back to the first entry just as it did from
    // "-----".
    processor->previousPreset();
    EXPECT_EQ (name(), "Alpha");
}

TEST_F (PresetLibrary, NameComesFromTheFileNotItsFileName)
{
    writeAlphabet();
    user.writePreset ("Pad.xml", presetText ("Warm Pad", 0.7f));
    // The list is built from file names (Pad), while loading takes the name stored inside the file
    // (Warm Pad).
    EXPECT_TRUE (corvalune::listPresets().contains ("Pad"));

    EXPECT_TRUE (processor->loadPreset ("Pad"));
    EXPECT_EQ (name(), "Warm Pad");
    EXPECT_FLOAT_EQ (decay(), 0.7f);

    // "Warm Pad" is not a listed name, so next starts from the first entry rather than moving on
    // from Pad.
    processor->nextPreset();
    EXPECT_EQ (name(), "Alpha");
}

TEST_F (PresetLibrary, OnlyPlainFilesAreListedAndLoaded)
{
    writeAlphabet();
    // A directory named like a preset file.
    user.presetFile ("Old.xml").createDirectory();
    user.writePreset ("Notes.txt", "not a preset");
    const auto outside = user.root.getChildFile ("Outside.xml");
    outside.replaceWithText (presetText ("Outside", 0.9f));
    // Windows lets only privileged users make links, and Wine none at all.
    const bool linked = outside.createSymbolicLink (user.presetFile ("Linked.xml"), true);
#if ! JUCE_WINDOWS
    ASSERT_TRUE (linked);
#endif

    // The directory and the link are left out; Notes.txt is listed as Notes even though it is no
    // preset, so only the load below can reject it.
    EXPECT_EQ (corvalune::listPresets(), juce::StringArray ({ "Alpha", "bravo", "Charlie", "Notes" }));

    processor->changeProgramName (0, "Current");
    const float decayBefore = decay();
    // Each failed load must leave both the name and the values as they were; Missing has no file
    // at all.
    for (const auto* unloadable : { "Old", "Notes", "Linked", "Missing" })
    {
        EXPECT_FALSE (processor->loadPreset (unloadable)) << unloadable;
        EXPECT_EQ (name(), "Current");
        EXPECT_EQ (decay(), decayBefore);
    }

    if (! linked)
        GTEST_SKIP() << "no symbolic link could be made here: the link cases did not run";

    // Neither the link nor what it points at is replaced or deleted.
    EXPECT_FALSE (processor->savePreset ("Linked"));
    processor->deleteCurrentPreset();
    EXPECT_TRUE (user.presetFile ("Linked.xml").isSymbolicLink());
    EXPECT_EQ (outside.loadFileAsString(), presetText ("Outside", 0.9f));
    // The name from the failed save stays, because the delete did nothing.
    EXPECT_EQ (name(), "Linked");
}

TEST_F (PresetLibrary, OversizedOrBrokenFilesChangeNothingButWhatTheRulesSay)
{
    processor->changeProgramName (0, "Current");
    setParameter (*processor, corvalune::decayIndex, 0.5f);

    // Larger than any preset may be: not even read.
    juce::String huge = presetText ("Huge", 0.9f).replace ("</Corvalune>", "<!--");
    // Opening a comment in place of the closing tag and closing both after maxUserFileBytes bytes
    // of filler keeps the text well-formed XML. It still exceeds the limit by the whole preset
    // text, so the failure can only come from the size check.
    huge << juce::String::repeatedString ("x", (int) corvalune::maxUserFileBytes) << "--></Corvalune>";
    user.writePreset ("Huge.xml", huge);
    EXPECT_FALSE (processor->loadPreset ("Huge"));
    EXPECT_EQ (name(), "Current");
    EXPECT_FLOAT_EQ (decay(), 0.5f);

    // Read but not a document: the values and the name stay.
    user.writePreset ("Broken.xml", "<Corvalune><PARAM id=\"Decay\" value=\"0.9\"/>");
    EXPECT_FALSE (processor->loadPreset ("Broken"));
    EXPECT_EQ (name(), "Current");
    EXPECT_FLOAT_EQ (decay(), 0.5f);

    // Another kind of document: neither its values nor its name are taken
    // (a host's state block of that kind still gives its name).
    user.writePreset ("Foreign.xml", "<Other><PARAM id=\"Decay\" value=\"0.9\"/><PresetName>Foreign</PresetName></Other>");
    // The root is Other, so neither its Decay nor its PresetName is used and the load fails.
    EXPECT_FALSE (processor->loadPreset ("Foreign"));
    EXPECT_EQ (name(), "Current");
    EXPECT_FLOAT_EQ (decay(), 0.5f);
}

TEST_F (PresetLibrary, SaveWritesTheStateTextAndReplacesAFileOfTheSameName)
{
    setParameter (*processor, corvalune::decayIndex, 0.4f);
    ASSERT_TRUE (processor->savePreset ("My Hall"));
    EXPECT_EQ (name(), "My Hall");

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    juce::MemoryBlock written;
    ASSERT_TRUE (user.presetFile ("My Hall.xml").loadFileAsData (written));
    // The file holds exactly the state text of the block from getStateInformation: the XML
    // declaration, one space, the Corvalune element, and no zero byte at the end.
    EXPECT_EQ (written, corvalune::stateTextOf (state));
    EXPECT_TRUE (written.toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Corvalune>"));
    EXPECT_NE (written[written.getSize() - 1], 0) << "no trailing zero byte";

    setParameter (*processor, corvalune::decayIndex, 0.6f);
    // Saving again under the same name replaces the file, so the list still holds one entry.
    ASSERT_TRUE (processor->savePreset ("My Hall"));
    EXPECT_EQ (corvalune::listPresets(), juce::StringArray ({ "My Hall" }));

    // A fresh processor reads the second save: Decay is 0.6, not the first save's 0.4.
    auto other = makeProcessor();
    EXPECT_TRUE (other->loadPreset ("My Hall"));
    EXPECT_FLOAT_EQ (other->getNormalisedValue (corvalune::decayIndex), 0.6f);
    EXPECT_EQ (other->getProgramName (0), "My Hall");
}

TEST_F (PresetLibrary, SaveThatCannotWriteKeepsTheNameAndReportsIt)
{
    user.presetFile ("Blocked.xml").createDirectory();
    // The directory blocks the write, so the save reports false, yet the name becomes Blocked and
    // the directory is left in place.
    EXPECT_FALSE (processor->savePreset ("Blocked"));
    EXPECT_EQ (name(), "Blocked");
    EXPECT_TRUE (user.presetFile ("Blocked.xml").isDirectory());
}

TEST_F (PresetLibrary, DeleteLoadsTheFirstPresetLeftAndTheLastOneLeavesEverything)
{
    writeAlphabet();
    ASSERT_TRUE (processor->loadPreset ("bravo"));
    // bravo is deleted and the first entry left, Alpha, is loaded.
    processor->deleteCurrentPreset();
    EXPECT_FALSE (user.presetFile ("bravo.xml").exists());
    EXPECT_EQ (name(), "Alpha");

    // Deleting Alpha loads Charlie, the only one left. Deleting Charlie then empties the list, but
    // Charlie's name and its 0.3 decay stay because nothing remains to load.
    processor->deleteCurrentPreset();
    processor->deleteCurrentPreset();
    EXPECT_TRUE (corvalune::listPresets().isEmpty());
    EXPECT_EQ (name(), "Charlie");
    EXPECT_FLOAT_EQ (decay(), 0.3f);

    // Nothing left to delete: nothing happens.
    processor->deleteCurrentPreset();
    EXPECT_EQ (name(), "Charlie");
}

// Names that could reach outside the preset folder, or that a file system
// cannot hold, touch no file at all: not by saving, loading or deleting.
TEST_F (PresetLibrary, HostileNamesTouchNothing)
{
    using Problem = corvalune::PresetNameProblem;
    // A name with a zero byte inside. The pointer range below spans all eight bytes, the zero
    // included, and the expected problem is dotsOnly, the same as for "..".
    const char withZero[] = "..\0/../x";
    // Each name is paired with the problem findPresetNameProblem must report, which fixes which
    // rule wins: "../x" is folderSeparator although it begins with dots, "C:x" is
    // reservedCharacter, and 201 characters are tooLong while the 200 of OrdinaryNamesAreAccepted
    // pass.
    const std::pair<juce::String, Problem> hostile[] = {
        { "", Problem::empty },
        { ".", Problem::dotsOnly },
        { "..", Problem::dotsOnly },
        { "../x", Problem::folderSeparator },
        { "../../Outside", Problem::folderSeparator },
        { "a/b", Problem::folderSeparator },
        { "a\\b", Problem::folderSeparator },
        { "..\\x", Problem::folderSeparator },
        { "/tmp/x", Problem::folderSeparator },
        { "C:x", Problem::reservedCharacter },
        { "tab\tname", Problem::controlCharacter },
        { juce::String ("bell") + juce::String::charToString (7), Problem::controlCharacter },
        { "line\nbreak", Problem::controlCharacter },
        { "del\x7f", Problem::controlCharacter },
        { "what?", Problem::reservedCharacter },
        { "star*", Problem::reservedCharacter },
        { "pipe|", Problem::reservedCharacter },
        { "quote\"", Problem::reservedCharacter },
        { "<angle>", Problem::reservedCharacter },
        { "trailing.", Problem::endsInSpaceOrDot },
        { "trailing ", Problem::endsInSpaceOrDot },
        { "CON", Problem::deviceName },
        { "nul.backup", Problem::deviceName },
        { "Com1", Problem::deviceName },
        { juce::String::repeatedString ("long", 50) + "!", Problem::tooLong },
        { juce::String (juce::CharPointer_UTF8 (withZero), juce::CharPointer_UTF8 (withZero + sizeof (withZero) - 1)), Problem::dotsOnly },
    };

    // Files where a careless join of the names would land.
    user.root.getChildFile ("Larkspire Sound/Corvalune/x.xml").replaceWithText (presetText ("x", 0.9f));
    // Bait files. The preset folder is Larkspire Sound/Corvalune/Presets, so "../x" plus ".xml"
    // lands on Corvalune/x.xml, "../../Outside" on Larkspire Sound/Outside.xml, "a/b" on a
    // subfolder file, and ".." on ..xml.
    user.root.getChildFile ("Larkspire Sound/Outside.xml").replaceWithText (presetText ("Outside", 0.9f));
    user.writePreset ("a/b.xml", presetText ("b", 0.9f));
    user.writePreset ("..xml", presetText ("dots", 0.9f));

    // Taken after the bait files exist, so any save over them, overwrite or delete breaks the
    // equality below.
    const auto before = user.snapshot();
    processor->changeProgramName (0, "Current");
    setParameter (*processor, corvalune::decayIndex, 0.5f);

    for (const auto& [name, problem] : hostile)
    {
        SCOPED_TRACE (name.quoted().toStdString());
        EXPECT_FALSE (corvalune::isValidPresetName (name));
        EXPECT_EQ (corvalune::findPresetNameProblem (name), problem) << "the reason the save dialog gives";

        EXPECT_FALSE (processor->savePreset (name));
        EXPECT_FALSE (processor->loadPreset (name));
        // Unlike a failed save of a valid name, a rejected name is not taken as the program name.
        EXPECT_EQ (processor->getProgramName (0), "Current");

        // A state may carry such a name; deleting it deletes nothing.
        processor->changeProgramName (0, name);
        processor->deleteCurrentPreset();
        EXPECT_EQ (user.snapshot(), before);
        processor->changeProgramName (0, "Current");
    }

    EXPECT_FLOAT_EQ (processor->getNormalisedValue (corvalune::decayIndex), 0.5f);
    // The file ..xml would be listed as "."; it must not be.
    EXPECT_FALSE (corvalune::listPresets().contains (".")) << "a file named ..xml is no preset";
}

TEST (PresetNames, OrdinaryNamesAreAccepted)
{
    ScratchUserFolder user;
    const auto folder = corvalune::presetFolder();

    const auto longest = juce::String::repeatedString ("long", 50);
    // Names close to the rules but allowed: a leading dot, dots inside, non-ASCII text, CONSOLE
    // (which is longer than the device name CON), and 200 characters, one fewer than the tooLong
    // case.
    for (const auto* text : { "Basic Reverb", "a", ".hidden", "Hall (long) #2", "Caf\xc3\xa9 \xe2\x80\x93 Room", "v1.2", "CONSOLE", "- - -", "~", "~root", longest.toRawUTF8() })
    {
        const auto name = juce::String::fromUTF8 (text);
        EXPECT_TRUE (corvalune::isValidPresetName (name)) << text;

        // Each is a file directly in the preset folder; a leading '~' is no home folder.
        const auto file = corvalune::presetFileFor (name);
        // presetFileFor yields a file only for a valid name; each one must sit directly in the
        // preset folder with .xml appended.
        ASSERT_TRUE (file.has_value()) << text;
        EXPECT_EQ (file->getParentDirectory(), folder) << text;
        EXPECT_EQ (file->getFileName(), name + ".xml") << text;
    }

    // The longest name still saves: its temporary file fits too.
    auto processor = makeProcessor();
    EXPECT_TRUE (processor->savePreset (longest));
    EXPECT_TRUE (processor->loadPreset (longest));
}
