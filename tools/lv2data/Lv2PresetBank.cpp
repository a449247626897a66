/*
 * Turns a folder of preset XML files into the LV2 data that lists them. Each accepted file becomes
 * a name, a URI built from that name and its state block in base64. load reads the files in sorted
 * order through add, which checks each one and ends the whole load at the first failure.
 * presetsTurtle and manifestEntries then write the same presets with the same URIs, the first with
 * their full state and the second as short entries pointing at presets.ttl.
 */
#include "Lv2PresetBank.h"

#include "plugin/ParameterTable.h"
#include "plugin/PresetLibrary.h"
#include "plugin/StateDocument.h"

namespace
{
// The plug-in's URI comes from the build's JucePlugin_LV2URI and prefixes every preset URI.
const juce::String pluginUri (JucePlugin_LV2URI);

// The framework's LV2 wrapper stores and restores the state block under this
// property, base64-encoded the framework's way.
const juce::String stateProperty = pluginUri + ":StateString";

// "Basic Reverb" becomes "basic-reverb": the preset's URI stays the same
// when presets are added or removed, and hosts keep it in their sessions.
juce::String slugOf (const juce::String& name)
{
    juce::String slug;
    // A run of other characters becomes one hyphen, written only before the next letter or digit
    // and only once the slug has begun: "  Basic -- Reverb!" gives "basic-reverb". Names that
    // differ only in case or punctuation give the same slug, which add rejects.
    bool pendingHyphen = false;

    for (auto c : name.toLowerCase())
    {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            if (pendingHyphen && slug.isNotEmpty())
                slug << '-';
            slug << juce::String::charToString (c);
            pendingHyphen = false;
        }
        else
        {
            pendingHyphen = true;
        }
    }

    return slug;
}

bool isNormalisedNumber (const juce::String& text)
{
    // The character check comes first because getDoubleValue reads a leading number and ignores
    // what follows: "0.5x" would pass as 0.5. An empty text is rejected.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.eE+-"))
        return false;

    const auto value = text.getDoubleValue();
    return value >= 0.0 && value <= 1.0;
}

// Every parameter exactly once with a value in 0..1, so that loading the
// preset sets all of them whatever came before.
juce::Result checkParameters (const juce::XmlElement& document)
{
    for (const auto* id : corvalune::parameterIds)
    {
        // Each id is counted over all PARAM children; a bad value fails at once, even on a second
        // copy.
        int found = 0;
        for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        {
            if (param->getStringAttribute ("id") != id)
                continue;
            if (! isNormalisedNumber (param->getStringAttribute ("value")))
                return juce::Result::fail (juce::String ("parameter ") + id + " has no value in 0..1");
            ++found;
        }

        if (found != 1)
            return juce::Result::fail (juce::String ("parameter ") + id + " appears " + juce::String (found) + " times");
    }

    return juce::Result::ok();
}
} // namespace

juce::Result Lv2PresetBank::load (const juce::File& folder)
{
    // Emptied first, so a load never keeps presets from an earlier folder; after a failure it
    // holds those added before the failing file.
    presets.clear();

    if (! folder.isDirectory())
        return juce::Result::fail ("no preset folder " + folder.getFullPathName());

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    // Sorting fixes the order in which presets are written, whatever order the file system lists
    // them.
    files.sort();

    for (const auto& file : files)
        if (const auto result = add (file); result.failed())
            return juce::Result::fail (file.getFullPathName() + ": " + result.getErrorMessage());

    if (presets.empty())
        return juce::Result::fail ("no presets in " + folder.getFullPathName());

    return juce::Result::ok();
}

juce::Result Lv2PresetBank::add (const juce::File& file)
{
    const auto content = corvalune::readSmallFile (file);
    if (! content)
        return juce::Result::fail ("unreadable");

    // The file's text is wrapped into a state block and parsed back, and it is this block, not the
    // raw file, that is stored in base64.
    const auto block = corvalune::wrapStateText (content->getData(), content->getSize());
    const auto document = corvalune::parseStateBlock (block.getData(), (int) block.getSize());
    if (document == nullptr || document->getTagName() != "Corvalune")
        return juce::Result::fail ("not a preset document");

    if (const auto result = checkParameters (*document); result.failed())
        return result;

    const auto* nameElement = document->getChildByName ("PresetName");
    const auto name = nameElement != nullptr ? nameElement->getAllSubText() : juce::String();
    if (! corvalune::isValidPresetName (name))
        return juce::Result::fail ("no usable preset name");

    // A clash with an earlier preset's URI fails the load rather than writing two presets under
    // one URI.
    const auto uri = pluginUri + ":preset/" + slugOf (name);
    for (const auto& other : presets)
        if (other.uri == uri)
            return juce::Result::fail ("the same URI as \"" + other.name + "\": " + uri);

    presets.push_back ({ name, uri, block.toBase64Encoding() });
    return juce::Result::ok();
}

// Valid preset names hold no quote, backslash or control character, so the
// labels need no escapes.
juce::String Lv2PresetBank::presetsTurtle() const
{
    juce::String text;
    // The state property is declared once; each preset below stores its whole state block under it
    // as a single string.
    text << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            "\n"
            "<"
         << stateProperty << ">\n"
                             "\ta rdf:Property ;\n"
                             "\trdfs:label \"plug-in state\" ;\n"
                             "\trdfs:comment \"The plug-in's whole state: every parameter and the preset name.\" .\n";

    for (const auto& preset : presets)
        text << "\n"
                "<"
             << preset.uri << ">\n"
                              "\ta pset:Preset ;\n"
                              "\tlv2:appliesTo <"
             << pluginUri << "> ;\n"
                             "\trdfs:label \""
             << preset.name << "\" ;\n"
                               "\tstate:state [\n"
                               "\t\t<"
             << stateProperty << "> \"" << preset.encodedState << "\"\n"
                                                                  "\t] .\n";

    return text;
}

juce::String Lv2PresetBank::manifestEntries() const
{
    juce::String text;
    // Each entry starts with a newline, so the text can be appended to the manifest; seeAlso sends
    // hosts to presets.ttl for the state, which presetsTurtle writes under the same URI.
    for (const auto& preset : presets)
        text << "\n"
                "<"
             << preset.uri << ">\n"
                              "\ta pset:Preset ;\n"
                              "\tlv2:appliesTo <"
             << pluginUri << "> ;\n"
                             "\trdfs:seeAlso <presets.ttl> .\n";

    return text;
}
