/*
 * Round-trips the processor's saved state through getStateInformation and setStateInformation and
 * checks the exact byte layout of a saved block: a four-byte magic, a 32-bit little-endian text
 * length, single-line XML text and one closing zero byte. Other tests feed broken, hostile or odd
 * blocks and check what is kept and what is taken. Blocks come from stateOf, from blockFor, or are
 * built byte by byte. Processors that play audio are prepared first, and playNoise and
 * peakAfterTheFade check that every restore resets the engines.
 */
#include "ProcessorTestSupport.h"
#include "UserFolderTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace testsupport;

namespace
{
using Values = std::array<float, corvalune::numParameters>;

// Reads every parameter in index order, so two processors compare equal only when all normalised
// values match.
Values valuesOf (TidewellAudioProcessor& processor)
{
    Values values {};
    for (int index = 0; index < corvalune::numParameters; ++index)
        values[(size_t) index] = processor.getNormalisedValue (index);
    return values;
}

// Distinct values on the 0.0001 grid; Stereo and Freeze end up Enabled.
void setDistinctValues (TidewellAudioProcessor& processor)
{
    // Index 0 gets 0.0371 and index 3 gets 0.0371 + 3 × 0.0587 = 0.2132, so no two parameters
    // share a value and a swap would show.
    for (int index = 0; index < corvalune::numParameters; ++index)
        setParameter (processor, index, 0.0371f + 0.0587f * (float) index);
}

juce::MemoryBlock stateOf (TidewellAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    // The text comes from the block through stateTextOf, without the header and the closing zero
    // byte, and is decoded as UTF-8 so non-ASCII names compare correctly.
    const auto text = corvalune::stateTextOf (block);
    return juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) text.getSize());
}

void restore (TidewellAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Builds a long tail, so that a restore that forgets the reset shows.
void playNoise (TidewellAudioProcessor& processor)
{
    // Two channels of 8192 samples, played in 512-sample blocks.
    auto buffer = noise (2, 8192, 3);
    processInBlocks (processor, buffer, 512);
}

// The peak of silence processed after a restore, once the old tail has had
// its fade: a restore while audio plays clears within two chunks.
float peakAfterTheFade (TidewellAudioProcessor& processor)
{
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    processInBlocks (processor, silence, 512);
    // Measures from sample 2 × chunkLength to the end, so the first two chunks, where the old tail
    // may still fade, are skipped; this needs 2 × chunkLength ≤ 4096.
    return silence.getMagnitude (2 * corvalune::chunkLength, 4096 - 2 * corvalune::chunkLength);
}
} // namespace

TEST (State, RoundTripReproducesEveryValueAndTheName)
{
    auto source = makeProcessor();
    setDistinctValues (*source);
    // The ampersand, quotes, angle brackets and non-ASCII UTF-8 characters must survive XML
    // escaping and decoding unchanged.
    source->changeProgramName (0, juce::String::fromUTF8 ("Hall & \"Room\" <\xc3\xa9t\xc3\xa9>"));

    auto target = makeProcessor();
    // The target is prepared before the restore so that its engines exist and can be checked after
    // the next block.
    prepare (*target, 2);
    restore (*target, stateOf (*source));

    EXPECT_EQ (valuesOf (*target), valuesOf (*source));
    EXPECT_EQ (target->getProgramName (0), source->getProgramName (0));

    // The engines take the restored values at the next block.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processInBlocks (*target, block, 64);
    const auto& engine = target->getFirstEngine();
    // The decay and stage count are converted from the source's normalised values, so this checks
    // the engine against the parameter mapping and not against a fixed number.
    EXPECT_FLOAT_EQ (engine.getDecaySeconds(), (float) corvalune::toRealValue (corvalune::decayIndex, source->getNormalisedValue (corvalune::decayIndex)));
    EXPECT_EQ (engine.getStages(), (int) corvalune::toRealValue (corvalune::stagesIndex, source->getNormalisedValue (corvalune::stagesIndex)));
    EXPECT_TRUE (engine.isStereoMode());
    EXPECT_TRUE (target->getSecondEngine().isFrozen());
}

TEST (State, BlockIsMagicLengthSingleLineXmlAndOneZeroByte)
{
    auto processor = makeProcessor();
    setDistinctValues (*processor);
    processor->changeProgramName (0, "Layout");
    const auto block = stateOf (*processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();

    // Eight header bytes, at least one text byte and the closing zero make ten bytes, the smallest
    // size that can pass.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (juce::String (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length counts only the text, so a 300-byte text gives a 309-byte block.
    EXPECT_EQ (size, 8u + length + 1u);
    EXPECT_EQ (bytes[size - 1], 0);
    EXPECT_EQ (std::count (bytes + 8, bytes + size - 1, 0), 0) << "the text holds no zero byte";

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Corvalune>")) << text;
    EXPECT_TRUE (text.endsWith ("<PresetName>Layout</PresetName></Corvalune>")) << text;
    // The whole document is one line, with a space between the declaration and the root.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One PARAM child per parameter, then PresetName as the last child.
    EXPECT_EQ (xml->getNumChildElements(), corvalune::numParameters + 1);
    EXPECT_TRUE (xml->getChildElement (corvalune::numParameters)->hasTagName ("PresetName"));
    for (int index = 0; index < corvalune::numParameters; ++index)
    {
        const auto* param = xml->getChildByAttribute ("id", corvalune::parameterIds[index]);
        ASSERT_NE (param, nullptr) << corvalune::parameterIds[index];
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"), processor->getNormalisedValue (index));
    }
}

// Blocks that yield no document keep the values and the name; a document
// with another root keeps the values but takes its name. Either way the
// engines are reset.
TEST (State, UnusableBlocksKeepTheValuesAndStopTheTail)
{
    // A block from an unchanged processor supplies a real header and truncated copies.
    auto valid = stateOf (*makeProcessor());
    const auto* validBytes = static_cast<const char*> (valid.getData());

    // MemoryOutputStream writes both ints little-endian, so the declared magic and length can be
    // set freely; the length need not match the text.
    auto withHeader = [] (juce::uint32 magic, juce::uint32 length, const char* text) {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text, strlen (text));
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    juce::String deep;
    // 3000 nested open tags, to go past the parser's depth limit.
    for (int i = 0; i < 3000; ++i)
        deep << "<Corvalune>";

    juce::String manyAttributes ("<Corvalune><PARAM id=\"Decay\"");
    // With the id attribute there are maxDocumentAttributes + 2 attributes, one more than the "a"
    // attributes alone would need to go past the limit.
    for (int i = 0; i <= corvalune::maxDocumentAttributes; ++i)
        manyAttributes << " a" << i << "=\"1\"";
    manyAttributes << "/><PresetName>Many</PresetName></Corvalune>";

    // The comment alone holds maxDocumentBytes spaces, so the whole text is larger than the limit
    // while still being valid XML.
    const auto oversized = "<Corvalune><!--" + juce::String::repeatedString (" ", (int) corvalune::maxDocumentBytes)
                           + "--><PARAM id=\"Decay\" value=\"0.9\"/><PresetName>Big</PresetName></Corvalune>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        const char* expectedName;
    };
    const Case cases[] = {
        { "empty", {}, "Keep" },
        { "header only", juce::MemoryBlock (validBytes, 8), "Keep" },
        { "another magic", withHeader (0x21324357, 20, "<Corvalune></Corvalune>"), "Keep" },
        { "zero length", withHeader (0x21324356, 0, "<Corvalune></Corvalune>"), "Keep" },
        { "top bit of the length", withHeader (0x21324356, 0x80000010, "<Corvalune></Corvalune>"), "Keep" },
        { "truncated", juce::MemoryBlock (validBytes, valid.getSize() / 2), "Keep" },
        { "not XML", blockFor ("this is not XML"), "Keep" },
        { "broken UTF-8", blockFor ("<Corvalune><PresetName>x</PresetName></Corvalune>\xc9"), "Keep" },
        { "overlong UTF-8", blockFor ("<?x?><Corvalune><PresetName>\xe0\x96\x9b</PresetName></Corvalune>"), "Keep" },
        { "UTF-8 surrogate", blockFor ("<Corvalune><PresetName>\xed\xa0\x80</PresetName></Corvalune>"), "Keep" },
        { "UTF-8 beyond U+10FFFF", blockFor ("<Corvalune><PresetName>\xf4\x90\x80\x80</PresetName></Corvalune>"), "Keep" },
        { "document type", blockFor ("<!DOCTYPE Corvalune [<!ENTITY a \"<b/>\">]><Corvalune><PresetName>&a;</PresetName></Corvalune>"), "Keep" },
        { "nested too deep", blockFor (deep), "Keep" },
        { "processing instruction before text", blockFor ("<Corvalune><PresetName><?pi?>Loop</PresetName></Corvalune>"), "Keep" },
        { "too many attributes", blockFor (manyAttributes), "Keep" },
        { "oversized", blockFor (oversized), "Keep" },
        { "another root", blockFor ("<Other><PARAM id=\"Decay\" value=\"0.9\"/><PresetName>Foreign</PresetName></Other>"), "Foreign" },
    };

    // Every case gets a fresh processor with an audible reverb, the name "Keep" and a noise tail,
    // so a kept value, a kept name and a reset can all be seen.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeProcessor();
        setAudibleReverb (*processor);
        processor->changeProgramName (0, "Keep");
        prepare (*processor, 2);
        playNoise (*processor);
        const auto before = valuesOf (*processor);

        restore (*processor, c.block);

        EXPECT_EQ (valuesOf (*processor), before);
        EXPECT_EQ (processor->getProgramName (0), c.expectedName);
        // Any nonzero sample after the fade means the restore left the old tail playing.
        EXPECT_EQ (peakAfterTheFade (*processor), 0.0f) << "the old tail still plays";
    }
}

TEST (State, EmptyOrMissingNameStillRestoresTheValues)
{
    auto source = makeProcessor();
    setDistinctValues (*source);
    source->changeProgramName (0, {});
    const auto emptyName = stateOf (*source);
    // An empty name is still written as an empty PresetName element.
    EXPECT_TRUE (textOf (emptyName).endsWith ("<PresetName></PresetName></Corvalune>")) << textOf (emptyName);

    auto target = makeProcessor();
    target->changeProgramName (0, "Before");
    restore (*target, emptyName);
    EXPECT_EQ (valuesOf (*target), valuesOf (*source));
    // A PresetName element that is present but empty replaces the old name.
    EXPECT_EQ (target->getProgramName (0), "");

    // No name at all: the current one stays.
    auto unnamed = makeProcessor();
    unnamed->changeProgramName (0, "Before");
    // Only Decay is given and there is no PresetName element, so the name test checks the
    // fallback.
    restore (*unnamed, blockFor ("<Corvalune><PARAM id=\"Decay\" value=\"0.25\"/></Corvalune>"));
    EXPECT_FLOAT_EQ (unnamed->getNormalisedValue (corvalune::decayIndex), 0.25f);
    EXPECT_EQ (unnamed->getProgramName (0), "Before");
}

TEST (State, OddDocumentsRestoreWhatTheyCanAndWriteBackCleanly)
{
    auto processor = makeProcessor();
    // Wet, Highs and Lows are set away from their defaults, so a value that is kept and a value
    // that is reset look different.
    setParameter (*processor, corvalune::wetIndex, 0.5f);
    setParameter (*processor, corvalune::highsIndex, 0.3f);
    setParameter (*processor, corvalune::lowsIndex, 0.4f);

    // Root in another case, values that read as NaN or overflow the reader, a
    // repeated attribute, an unknown id, an extra child, and two names.
    restore (*processor, blockFor ("<?xml version=\"1.0\"?><corvalune><PARAM id=\"Decay\" value=\"0.75\"/>"
                                   "<PARAM id=\"Diffuse\" value=\"0.7\" value=\"0.6\"/><PARAM id=\"Lows\" value=\"1e99999999999\"/>"
                                   "<PARAM id=\"Wet\" value=\"nan\"/><PARAM id=\"Size\" value=\"0.1\"/><Note text=\"kept\"/>"
                                   "<presetname>First</presetname><PresetName>Second</PresetName></corvalune>"));

    EXPECT_FLOAT_EQ (processor->getNormalisedValue (corvalune::decayIndex), 0.75f);
    EXPECT_FLOAT_EQ (processor->getNormalisedValue (corvalune::diffuseIndex), 0.7f) << "the first of two values counts";
    EXPECT_FLOAT_EQ (processor->getNormalisedValue (corvalune::wetIndex), 0.5f) << "a NaN value keeps the old one";
    EXPECT_FLOAT_EQ (processor->getNormalisedValue (corvalune::lowsIndex), 0.4f) << "so does an unreadable one";
    EXPECT_EQ (processor->getNormalisedValue (corvalune::highsIndex), processor->getParameters()[corvalune::highsIndex]->getDefaultValue())
        << "the framework gives a parameter without an element its default";
    // Of the lowercase and the exact-case name elements, the first one in document order wins.
    EXPECT_EQ (processor->getProgramName (0), "First");

    // Writing back puts the root in its usual case, keeps the unknown Note child, and leaves a
    // single PresetName and no NaN text.
    const auto text = textOf (stateOf (*processor));
    EXPECT_TRUE (text.contains ("<Corvalune>")) << text;
    EXPECT_TRUE (text.contains ("<Note text=\"kept\"/>")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("nan")) << text;
    EXPECT_EQ (text.indexOfIgnoreCase ("<PresetName>"), text.lastIndexOfIgnoreCase ("<PresetName>")) << text;

    auto copy = makeProcessor();
    // A second processor restored from the rewritten block must match, which shows the write-back
    // is itself a valid state.
    restore (*copy, stateOf (*processor));
    EXPECT_EQ (copy->getProgramName (0), "First");
    EXPECT_EQ (valuesOf (*copy), valuesOf (*processor));
}
