#include "UserSettings.h"

#include "PresetLibrary.h"
#include "StateDocument.h"

#include <cmath>
#include <limits>
#include <optional>

namespace corvalune
{
namespace
{
    const char* const settingsFileName = "Settings.json";
    const char* const uiScalingKey = "UiScaling";

    // The JSON parser recurses once per nesting level and looks up every key
    // among those before it; a settings file nests once and holds one key.
    constexpr int maxJsonBrackets = 256;
    constexpr int maxJsonKeys = 1024;

    // Longer runs of digits overflow the JSON parser's 64-bit integers.
    constexpr int longestDigitRun = 18;

    constexpr double lowestInt = (double) std::numeric_limits<int>::min();
    constexpr double highestInt = (double) std::numeric_limits<int>::max();

    bool hasFewEnoughBracketsAndKeys (const juce::MemoryBlock& text) noexcept
    {
        int brackets = 0;
        int keys = 0;

        for (size_t i = 0; i < text.getSize(); ++i)
        {
            if ((text[i] == '[' || text[i] == '{') && ++brackets > maxJsonBrackets)
                return false;
            if (text[i] == ':' && ++keys > maxJsonKeys)
                return false;
        }

        return true;
    }

    // The leading integer of a text, read as the framework reads it, or nothing
    // when it does not fit an int (the framework would wrap it).
    std::optional<int> leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative)
            ++p;

        juce::int64 magnitude = 0;
        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        {
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > (juce::int64) std::numeric_limits<int>::max() + 1)
                return std::nullopt;
        }

        const auto value = negative ? -magnitude : magnitude;
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;

        return (int) value;
    }

    // The framework's conversion to int (a number truncated, a string's leading
    // integer), except that values an int cannot hold are refused rather than
    // wrapped or left to undefined behaviour.
    std::optional<int> toInt (const juce::var& value)
    {
        if (value.isDouble())
        {
            const double number = value;
            if (! std::isfinite (number) || number <= lowestInt - 1.0 || number >= highestInt + 1.0)
                return std::nullopt;
            return (int) number;
        }

        if (value.isInt64())
        {
            const juce::int64 number = value;
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                return std::nullopt;
            return (int) number;
        }

        if (value.isString())
            return leadingInteger (value.toString());

        return (int) value;
    }

    juce::var parseSettings (juce::MemoryBlock content)
    {
        // A byte-order mark is skipped, as the framework's text loading does.
        if (content.getSize() >= 3 && content[0] == '\xef' && content[1] == '\xbb' && content[2] == '\xbf')
            content.removeSection (0, 3);

        const auto* bytes = static_cast<const juce::uint8*> (content.getData());
        if (! isWellFormedUtf8 (bytes, content.getSize()) || ! hasFewEnoughBracketsAndKeys (content))
            return {};

        const auto* start = static_cast<const char*> (content.getData());
        const juce::String text (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + content.getSize()));
        if (! hasReadableNumbers (text, longestDigitRun))
            return {};

        return juce::JSON::parse (text);
    }
} // namespace

juce::File UserSettings::file()
{
    return juce::File (presetRootFolder()).getChildFile (settingsFileName);
}

void UserSettings::load()
{
    ensureUserFolders();

    const auto settingsFile = file();
    if (! settingsFile.exists() && ! settingsFile.isSymbolicLink())
    {
        save();
        return;
    }

    const auto target = followOwnedLink (settingsFile);
    if (! target)
        return;

    const auto content = readSmallFile (*target);
    if (! content)
        return;

    const auto settings = parseSettings (*content);
    auto* object = settings.getDynamicObject();
    if (object == nullptr || ! object->hasProperty (uiScalingKey))
        return;

    if (const auto value = toInt (object->getProperty (uiScalingKey)))
        uiScaling = *value;
}

bool UserSettings::save()
{
    auto* object = new juce::DynamicObject();
    const juce::var settings (object);
    object->setProperty (uiScalingKey, uiScaling);

    // The framework's writer breaks lines with CR LF; the text is UTF-8
    // without a byte-order mark.
    const auto text = juce::JSON::toString (settings, false).replace ("\r\n", "\n").replace ("\n", "\r\n");

    ensureUserFolders();

    // Through a link, the file it leads to is replaced (a new file beside
    // it, moved over it), so the link stays.
    const auto target = followOwnedLink (file());
    return target && replaceFileContent (*target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace corvalune
