// What a VST3 host's generic parameter view does with typed text: it asks the
// plug-in to turn the text into a value (the wrapper's string-to-value call)
// and shows the value's text.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
const char* vst3Bundle()
{
    const char* installed = std::getenv ("CORVALUNE_HOSTED_VST3");
    return installed != nullptr ? installed : CORVALUNE_VST3_BUNDLE;
}

class HostedVst3Text : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, vst3Bundle());
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << vst3Bundle();

        juce::String error;
        instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    juce::AudioProcessorParameter& parameterNamed (const juce::String& name) const
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (64) == name)
                return *parameter;
        throw std::runtime_error ("no parameter " + name.toStdString());
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

const char* const parameterNames[] = { "Dry", "Wet", "Decay", "Diffuse", "Early Size", "Late Size", "Low Cut", "High Cut", "Modulate",
                                       "Mod Rate", "Lows", "Highs", "Stages", "Shimmer", "Stereo", "Saturate", "Freeze" };
} // namespace

// One or more typed texts per kind of parameter, and what the parameter then
// shows; a text that is no value of the parameter leaves it as it was.
TEST_F (HostedVst3Text, TypedTextSetsTheValueInTheParametersUnit)
{
    struct Case
    {
        const char* parameter;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        { "Wet", "-6 dB", "-6.0 dB" },
        { "Wet", "-6", "-6.0 dB" },
        { "Dry", "muted", "Muted" },
        { "Dry", "-45dB", "Muted" },
        { "Lows", "-2.5 DB", "-2.5 dB" },
        { "Highs", "+4 dB", "0.0 dB" },
        { "Decay", "2.5 sec", "2.50 sec" },
        { "Decay", "2.5s", "2.50 sec" },
        { "Decay", "750 ms", "750 ms" },
        { "Decay", "1500MS", "1.50 sec" },
        { "Decay", "90", "60.0 sec" },
        { "Diffuse", "40%", "40%" },
        { "Early Size", "25", "25%" },
        { "Mod Rate", "150 %", "150%" },
        { "Low Cut", "500 Hz", "500 Hz" },
        { "Low Cut", "1.2 kHz", "1200 Hz" },
        { "High Cut", "3360hz", "3360 Hz" },
        { "Stages", "5", "5" },
        { "Stages", "99", "12" },
        { "Shimmer", "Up", "Up" },
        { "Shimmer", "+ u/d", "+ U/D" },
        { "Shimmer", "+Down", "+ Down" },
        { "Saturate", "hard", "Hard" },
        { "Stereo", "Enabled", "Enabled" },
        { "Freeze", "on", "Enabled" },
    };

    for (const auto& c : cases)
    {
        auto& parameter = parameterNamed (c.parameter);
        parameter.setValueNotifyingHost (parameter.getValueForText (c.typed));
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.shown) << c.parameter << " '" << c.typed << "'";
    }

    for (const auto* notAValue : { "loud", "-6 Hz", "Sideways" })
        for (const auto* name : { "Wet", "Decay", "Shimmer" })
        {
            auto& parameter = parameterNamed (name);
            parameter.setValueNotifyingHost (0.3f);
            EXPECT_FLOAT_EQ (parameter.getValueForText (notAValue), 0.3f) << name << " '" << notAValue << "'";
        }
}

// Every parameter's texts, at a sample of its steps, type back to values
// that show the same text (all steps are checked on the plug-in's own table).
TEST_F (HostedVst3Text, ShownTextsTypeBackToThemselves)
{
    for (const auto* name : parameterNames)
    {
        auto& parameter = parameterNamed (name);
        for (int step = 0; step <= 10000; step += step < 200 ? 1 : 98)
        {
            const auto text = parameter.getText ((float) step / 10000.0f, 64);
            EXPECT_EQ (parameter.getText (parameter.getValueForText (text), 64), text) << name << " step " << step;
        }
    }
}
