#include "Parameters.h"

namespace corvalune
{
juce::String valueToText (float normalisedValue, int, int parameterIndex)
{
    return juce::String (parameterText (normalisedValue, (uint32_t) parameterIndex));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (juce::AudioProcessorParameter::Listener& listener)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int index = 0; index < numParameters; ++index)
    {
        auto parameter = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { parameterIds[index], 0 },
            parameterNames[index],
            juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f, 1.0f, false),
            0.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [index] (float value, int maximumLength) { return valueToText (value, maximumLength, index); }));

        parameter->addListener (&listener);
        layout.add (std::move (parameter));
    }

    return layout;
}
} // namespace corvalune
