/*
 * Makes text edits on the Turtle that the framework's LV2 helper writes. Each targeted edit goes
 * through replaceOnce, which replaces only when the expected text appears exactly once and
 * otherwise returns a failed Result naming that text, so any change in the helper's output stops
 * the caller.
 */
#include "FrameworkTurtle.h"

namespace frameworkturtle
{
namespace
{
    juce::Result replaceOnce (juce::String& text, const juce::String& from, const juce::String& to)
    {
        const int at = text.indexOf (from);
        // The second search starts one character after the first match, so overlapping repeats
        // also count as twice.
        if (at < 0 || text.indexOf (at + 1, from) >= 0)
            return juce::Result::fail ("expected the framework's text exactly once: " + from.quoted());

        text = text.replaceSection (at, from.length(), to);
        return juce::Result::ok();
    }
} // namespace

// The helper separates statements with blank lines and writes none inside one.
juce::String withoutPresets (const juce::String& manifest)
{
    juce::StringArray kept;
    // fromTokens splits on single characters, so each blank-line separator is first turned into
    // one \x01. Empty statements and every statement that types a preset are dropped, and the rest
    // are joined back with blank lines and a final newline.
    for (const auto& statement : juce::StringArray::fromTokens (manifest.replace ("\n\n", "\x01"), "\x01", ""))
        if (statement.trim().isNotEmpty() && ! statement.contains ("a pset:Preset"))
            kept.add (statement.trimEnd());

    return kept.joinIntoString ("\n\n") + "\n";
}

juce::Result mendUiEntry (juce::String& manifest)
{
    return replaceOnce (manifest, "\ta ui:X11UI ;\n\tlv2:binary <", "\ta ui:X11UI ;\n\tlv2:optionalFeature ui:noUserResize ;\n\tlv2:binary <");
}

juce::Result mendPluginDescription (juce::String& dsp)
{
    if (auto result = replaceOnce (dsp, "\ta lv2:Plugin ;\n\tdoap:name", "\ta lv2:Plugin , doap:Project ;\n\tdoap:name"); result.failed())
        return result;

    // Removed wherever it appears, with no count, so its absence is not an error.
    dsp = dsp.replace ("\t\tfoaf:mbox <> ;\n", "");
    return juce::Result::ok();
}

juce::Result mendUiDescription (juce::String& ui)
{
    if (auto result = replaceOnce (ui, "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n", "\t\topts:interface ,\n\t\tui:resize ;\n");
        result.failed())
        return result;

    return replaceOnce (ui, "\t\topts:interface ,\n\t\topts:options ;\n", "\t\topts:options ;\n");
}
} // namespace frameworkturtle
