/*
 * Checks how UserSettings loads and saves the UiScaling value in Settings.json inside a scratch
 * user folder. It covers the default file the first processor writes, the save and load round
 * trip, number and string conversion, refused and broken contents, and symbolic links. uiScaling
 * is static state shared by every test, so the fixture sets it to 100 before and after each test.
 * Tests set it to 117 before a load, so an unchanged 117 shows the load took nothing. Every load
 * must leave the bytes on disk untouched.
 */
#include "ProcessorTestSupport.h"
#include "UserFolderTestSupport.h"

#include "plugin/UserSettings.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

using namespace testsupport;
using corvalune::UserSettings;

namespace
{
class UserSettingsFile : public testing::Test
{
protected:
    ScratchUserFolder user;
    // This is the path UserSettings::file() must return, as the first test checks, placed under
    // the scratch root.
    juce::File file = user.root.getChildFile ("Larkspire Sound/Corvalune/Settings.json");

    void SetUp() override { UserSettings::uiScaling = 100; }
    void TearDown() override { UserSettings::uiScaling = 100; }

    // Deletes and recreates the file, so the bytes on disk are exactly the given bytes and nothing
    // is left from an earlier case.
    void write (const juce::MemoryBlock& bytes) const
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (file.appendData (bytes.getData(), bytes.getSize()));
    }

    juce::MemoryBlock bytesOnDisk() const
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
};

juce::MemoryBlock bytesOf (const char* text)
{
    return { text, strlen (text) };
}
} // namespace

TEST_F (UserSettingsFile, FirstProcessorWritesTheDefaultAsCrLfUtf8WithoutMark)
{
    ASSERT_FALSE (file.exists());
    auto processor = makeProcessor();

    // The expected bytes use CRLF line ends, a two-space indent and no byte-order mark.
    EXPECT_EQ (bytesOnDisk(), bytesOf ("{\r\n  \"UiScaling\": 100\r\n}"));
    EXPECT_EQ (UserSettings::uiScaling, 100);
    EXPECT_EQ (UserSettings::file(), file);
}

TEST_F (UserSettingsFile, SaveWritesTheValueThatTheNextLoadReads)
{
    UserSettings::uiScaling = 120;
    EXPECT_TRUE (UserSettings::save());
    EXPECT_EQ (bytesOnDisk(), bytesOf ("{\r\n  \"UiScaling\": 120\r\n}"));

    UserSettings::uiScaling = 100;
    UserSettings::load();
    EXPECT_EQ (UserSettings::uiScaling, 120);
}

// Values are converted as the framework converts them; values no int can
// hold are refused. The file itself is never rewritten by a load.
TEST_F (UserSettingsFile, ReadsNumbersAndStringsAndLeavesTheFileAlone)
{
    struct Case
    {
        const char* content;
        int expected;
    };
    const Case cases[] = {
        { "{\"UiScaling\": 125.9}", 125 },
        { "{\"UiScaling\": \"130\"}", 130 },
        { "{ \"UiScaling\" : \" 90 percent\", \"Other\": [1, 2] }", 90 },
        { "{\"UiScaling\": -75}", -75 },
        { "\xef\xbb\xbf{\"UiScaling\": 110}", 110 },
        { "{\"UiScaling\": true}", 1 },
        { "{\"UiScaling\": 1e300}", 117 },
        { "{\"UiScaling\": 3000000000}", 117 },
        { "{\"UiScaling\": \"99999999999\"}", 117 },
        { "{\"UiScaling\": \"-2147483649\"}", 117 },
        { "{\"UiScaling\": 12345678901234567890123}", 117 },
        { "{\"UiScaling\": 1e99999999999}", 117 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        write (bytesOf (c.content));
        UserSettings::uiScaling = 117;
        UserSettings::load();
        EXPECT_EQ (UserSettings::uiScaling, c.expected);
        EXPECT_EQ (bytesOnDisk(), bytesOf (c.content));
    }
}

TEST_F (UserSettingsFile, BrokenFilesChangeNothing)
{
    juce::MemoryBlock nested;
    // 100000 open brackets, to test nesting far deeper than any real settings file.
    for (int i = 0; i < 100000; ++i)
        nested.append ("[", 1);

    juce::String manyKeys ("{\"UiScaling\": 150");
    for (int i = 0; i < 2000; ++i)
        manyKeys << ", \"k" << i << "\": 1";
    manyKeys << "}";

    juce::MemoryBlock oversized;
    // maxUserFileBytes spaces plus the 18-byte object, so valid JSON still goes over the size
    // limit.
    oversized.setSize ((size_t) corvalune::maxUserFileBytes, true);
    oversized.fillWith (' ');
    oversized.append ("{\"UiScaling\": 150}", 18);

    const juce::MemoryBlock cases[] = {
        {},
        bytesOf ("not json"),
        bytesOf ("{\"Other\": 150}"),
        bytesOf ("[150]"),
        bytesOf ("{\"UiScaling\": 150"),
        bytesOf ("{\"UiScaling\": \"\xc9"),
        bytesOf ("\xff\xfe{"),
        nested,
        bytesOf (manyKeys.toRawUTF8()),
        oversized,
    };

    for (const auto& content : cases)
    {
        // Short contents are traced as text and long ones only by their size, to keep failure
        // output readable.
        SCOPED_TRACE (content.getSize() < 40 ? content.toString().toStdString() : std::to_string (content.getSize()) + " bytes");
        write (content);
        UserSettings::uiScaling = 117;
        UserSettings::load();
        EXPECT_EQ (UserSettings::uiScaling, 117);
        EXPECT_EQ (bytesOnDisk(), content);
    }

    // A folder in the file's place stays a folder.
    file.deleteFile();
    file.createDirectory();
    UserSettings::load();
    // Save must fail and must not replace the directory with a file.
    EXPECT_FALSE (UserSettings::save());
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (UserSettings::uiScaling, 117);
}

// Settings.json as a link, as dotfile managers keep it: a regular file of the
// user's behind it is read and rewritten in place of the link, which stays;
// any other target is neither read nor written.
TEST_F (UserSettingsFile, ALinkToTheUsersOwnFileIsFollowedAndOthersAreLeftAlone)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "links are not followed on Windows";
#endif
    const auto elsewhere = user.root.getChildFile ("dotfiles");
    elsewhere.createDirectory();
    const auto owned = elsewhere.getChildFile ("corvalune.json");
    owned.replaceWithText ("{\"UiScaling\": 130}");
    file.getParentDirectory().createDirectory();

    // The link is made at the settings path and points to the user's own file.
    if (! owned.createSymbolicLink (file, true))
        GTEST_SKIP() << "no symbolic link could be made here";

    UserSettings::load();
    EXPECT_EQ (UserSettings::uiScaling, 130);
    UserSettings::uiScaling = 140;
    EXPECT_TRUE (UserSettings::save());
    EXPECT_TRUE (file.isSymbolicLink());
    // The write goes through the link into the file behind it.
    EXPECT_TRUE (owned.loadFileAsString().contains ("\"UiScaling\": 140"));
    UserSettings::uiScaling = 100;
    UserSettings::load();
    EXPECT_EQ (UserSettings::uiScaling, 140);

    // A file of another user (root may give one away; others find one in /etc).
    auto foreign = elsewhere.getChildFile ("foreign.json");
    foreign.replaceWithText ("{\"UiScaling\": 90}");
#if ! JUCE_WINDOWS
    // chown is tried only as root, because of the short circuit; otherwise a system file owned by
    // another user is used.
    if (geteuid() != 0 || chown (foreign.getFullPathName().toRawUTF8(), 65534, 65534) != 0)
        foreign = juce::File ("/etc/passwd");
#endif

    // A directory, a missing file and a file of another user: none of them may be read or written
    // through the link.
    for (const auto& target : { elsewhere, elsewhere.getChildFile ("missing.json"), foreign })
    {
        SCOPED_TRACE (target.getFullPathName().toStdString());
        file.deleteFile();
        ASSERT_TRUE (target.createSymbolicLink (file, true));
        const auto before = target.existsAsFile() ? target.loadFileAsString() : juce::String();

        UserSettings::uiScaling = 117;
        UserSettings::load();
        EXPECT_EQ (UserSettings::uiScaling, 117);
        EXPECT_FALSE (UserSettings::save());
        EXPECT_TRUE (file.isSymbolicLink());
        EXPECT_EQ (target.existsAsFile() ? target.loadFileAsString() : juce::String(), before);
        // The missing target must still be missing afterwards, so a failed save creates nothing.
        EXPECT_EQ (target.exists(), target != elsewhere.getChildFile ("missing.json"));
    }
}
