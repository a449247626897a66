#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The binary block a host stores: a magic number, the length of an XML text,
// the text and a zero byte. Preset files hold the same text without the
// wrapper.
namespace corvalune
{
constexpr juce::uint32 stateMagicNumber = 0x21324356;

// Longest XML text that is parsed. Our documents are about a kilobyte.
constexpr size_t maxDocumentBytes = 1 << 20;

// Documents with more tags or attributes than these are refused before
// parsing: the parser recurses once per nesting level, attributes are looked
// up one by one, and ours hold twenty or so elements with two attributes each.
constexpr int maxDocumentTags = 1024;
constexpr int maxDocumentAttributes = 4096;

// Whether the bytes are complete UTF-8 sequences. The framework's string
// reader steps over continuation bytes without looking at them, so a broken
// sequence at the end of a text could carry it past the end.
[[nodiscard]] bool isWellFormedUtf8 (const juce::uint8* text, size_t numBytes) noexcept;

// Whether the framework's number readers can read every number in the text
// without overflowing an integer: no run of more than longestDigitRun digits,
// and no exponent of more than four digits.
[[nodiscard]] bool hasReadableNumbers (const juce::String& text, int longestDigitRun);

// A block around the given text: magic, length (signed 32-bit little-endian),
// the text, a zero byte.
[[nodiscard]] juce::MemoryBlock wrapStateText (const void* text, size_t numBytes);

// The XML text inside a block written by wrapStateText: without the header and
// the final zero byte.
[[nodiscard]] juce::MemoryBlock stateTextOf (const juce::MemoryBlock& block);

// The document in a block, or nullptr when there is none: a block of 8 bytes
// or less, another magic number, a length of 0 or with its top bit set, text
// that is not UTF-8 or not XML, or text too large, too deeply built or too
// unusual (a document type, processing instructions) to parse safely. The text is the first L bytes after the header, or all remaining
// bytes when fewer remain.
[[nodiscard]] std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);
} // namespace corvalune
