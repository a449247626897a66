#include "ReverbParameter.h"

#include "Parameters.h"

namespace corvalune
{
namespace
{
const juce::NormalisableRange<float> normalisedRange (0.0f, 1.0f, parameterStep, 1.0f, false);
} // namespace

ReverbParameter::ReverbParameter (int parameterIndex)
    : juce::AudioParameterFloat (
          juce::ParameterID { parameterIds[parameterIndex], 0 },
          parameterNames[parameterIndex],
          normalisedRange,
          normalisedRange.snapToLegalValue (defaultValues[parameterIndex]),
          juce::AudioParameterFloatAttributes().withStringFromValueFunction (
              [parameterIndex] (float value, int maximumLength) { return valueToText (value, maximumLength, parameterIndex); })),
      index (parameterIndex)
{
}

float ReverbParameter::getValueForText (const juce::String& text) const
{
    if (const auto value = valueForText (text.toStdString(), (uint32_t) index))
        return *value;

    return getValue();
}
} // namespace corvalune
