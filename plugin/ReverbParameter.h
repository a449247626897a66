#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvalune
{
// One of the 17 parameters: 0..1 in steps of 0.0001, starting at its Basic
// Reverb value, shown and typed in its own unit (ParameterTable.h).
class ReverbParameter : public juce::AudioParameterFloat
{
public:
    explicit ReverbParameter (int tableIndex);

    // A text that is not a value of this parameter leaves it where it is.
    float getValueForText (const juce::String& text) const override;

private:
    const int index;
};
} // namespace corvalune
