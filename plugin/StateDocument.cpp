#include "StateDocument.h"

namespace corvalune
{
namespace
{
    constexpr size_t headerBytes = 8;

    // Every element costs a '<' and every attribute an '=', so these bound the
    // nesting depth and the attributes of any element.
    bool hasFewEnoughTagsAndAttributes (const juce::uint8* text, size_t numBytes) noexcept
    {
        int tags = 0;
        int attributes = 0;

        for (size_t i = 0; i < numBytes; ++i)
        {
            if (text[i] == '<' && ++tags > maxDocumentTags)
                return false;
            if (text[i] == '=' && ++attributes > maxDocumentAttributes)
                return false;
        }

        return true;
    }

    // A document type declaration lets entities expand into markup and into each
    // other without bound; our documents never carry one.
    bool declaresDocumentType (const juce::String& text)
    {
        return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
    }

    // The parser goes round for ever on a processing instruction followed by text
    // inside an element. Ours carry none but the leading XML declaration.
    bool hasOnlyALeadingDeclaration (const juce::String& text)
    {
        auto rest = text.trimStart();
        if (rest.startsWith ("<?"))
        {
            const int end = rest.indexOf (2, "?>");
            if (end < 0)
                return false;
            rest = rest.substring (end + 2);
        }

        return ! rest.contains ("<?");
    }

    std::unique_ptr<juce::XmlElement> parseDocumentText (const juce::uint8* text, size_t numBytes)
    {
        if (numBytes > maxDocumentBytes || ! isWellFormedUtf8 (text, numBytes) || ! hasFewEnoughTagsAndAttributes (text, numBytes))
            return {};

        const auto* start = reinterpret_cast<const char*> (text);
        const juce::String document (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + numBytes));
        if (declaresDocumentType (document) || ! hasOnlyALeadingDeclaration (document))
            return {};

        return juce::parseXML (document);
    }
} // namespace

bool isWellFormedUtf8 (const juce::uint8* text, size_t numBytes) noexcept
{
    size_t i = 0;
    while (i < numBytes)
    {
        const auto lead = text[i++];
        size_t continuationBytes = 0;

        if (lead < 0x80)
            continue;
        if (lead >= 0xc2 && lead <= 0xdf)
            continuationBytes = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            continuationBytes = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            continuationBytes = 3;
        else
            return false;

        if (numBytes - i < continuationBytes)
            return false;

        // The second byte's range after these leads (RFC 3629): anything
        // else is an overlong form, a surrogate or beyond U+10FFFF, which the
        // framework's strings would re-encode to another length than they
        // counted.
        const auto second = text[i];
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f)
            || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
            return false;

        for (size_t end = i + continuationBytes; i < end; ++i)
            if ((text[i] & 0xc0) != 0x80)
                return false;
    }

    return true;
}

bool hasReadableNumbers (const juce::String& text, int longestDigitRun)
{
    constexpr int longestExponent = 4;
    int run = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        run = juce::CharacterFunctions::isDigit (c) ? run + 1 : 0;
        if (run > longestDigitRun)
            return false;

        if (c != 'e' && c != 'E')
            continue;

        auto exponent = p;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        while (*exponent == '0')
            ++exponent;

        int digits = 0;
        while (juce::CharacterFunctions::isDigit (*exponent) && ++digits <= longestExponent)
            ++exponent;
        if (digits > longestExponent)
            return false;
    }

    return true;
}

juce::MemoryBlock wrapStateText (const void* text, size_t numBytes)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) stateMagicNumber);
        out.writeInt ((int) numBytes);
        out.write (text, numBytes);
        out.writeByte (0);
    }
    return block;
}

juce::MemoryBlock stateTextOf (const juce::MemoryBlock& block)
{
    if (block.getSize() <= headerBytes)
        return {};

    return { static_cast<const char*> (block.getData()) + headerBytes, block.getSize() - headerBytes - 1 };
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= (int) headerBytes)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagicNumber)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    const auto available = (size_t) sizeInBytes - headerBytes;
    return parseDocumentText (bytes + headerBytes, std::min (available, (size_t) length));
}
} // namespace corvalune
