/*
 * Joins the parameter table to the framework. Each parameter's text comes from parameterText, and
 * the layout holds one ReverbParameter per table index, in index order, each with the listener
 * attached before it is added.
 */
#include "Parameters.h"

#include "ReverbParameter.h"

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
        auto parameter = std::make_unique<ReverbParameter> (index);
        parameter->addListener (&listener);
        layout.add (std::move (parameter));
    }

    return layout;
}
} // namespace corvalune
