/*
 * Builds each parameter from its row in the table: its id, its name and a 0..1 range moving in
 * parameterStep steps. The default is snapped onto a step, and the display text comes from
 * valueToText. Typed text is read back through valueForText.
 */
#include "ReverbParameter.h"

#include "Parameters.h"

namespace corvalune
{
namespace
{
    const juce::NormalisableRange<float> normalisedRange (0.0f, 1.0f, parameterStep, 1.0f, false);
} // namespace

ReverbParameter::ReverbParameter (int tableIndex)
    : juce::AudioParameterFloat (
        juce::ParameterID { parameterIds[tableIndex], 0 },
        parameterNames[tableIndex],
        normalisedRange,
        normalisedRange.snapToLegalValue (defaultValues[tableIndex]),
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [tableIndex] (float normalised, int maximumLength) { return valueToText (normalised, maximumLength, tableIndex); })),
      index (tableIndex)
{
}

float ReverbParameter::getValueForText (const juce::String& text) const
{
    if (const auto typed = valueForText (text.toStdString(), (uint32_t) index))
        return *typed;

    // When the text is not a value of this parameter, the current value is returned, so the
    // parameter stays where it was.
    const juce::AudioProcessorParameter& parameter = *this;
    return parameter.getValue();
}
} // namespace corvalune
