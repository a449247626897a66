#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvalune
{
// The parameters' text function: the display text of a normalised value.
// The maximum length is not used.
[[nodiscard]] juce::String valueToText (float normalisedValue, int maximumLength, int parameterIndex);

// The 17 parameters in index order (ReverbParameter); the listener is
// registered on each before it is added.
[[nodiscard]] juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (juce::AudioProcessorParameter::Listener& listener);
} // namespace corvalune
