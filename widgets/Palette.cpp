#include "Palette.h"

// Kept in this order: softWhite is made from the framework's white, which the
// header included above has already initialised in this translation unit.
const juce::Colour Palette::offWhite { juce::Colour::fromRGB (252, 252, 252) };
const juce::Colour Palette::softWhite { juce::Colours::white.withAlpha (0.9f) };
const juce::Colour Palette::accent { juce::Colour::fromRGB (93, 134, 143) };
const juce::Colour Palette::paleSlate { juce::Colour::fromRGB (213, 222, 224) };
const juce::Colour Palette::darkSlate { juce::Colour::fromRGB (38, 50, 56) };
const juce::Colour Palette::deepTeal { juce::Colour::fromRGB (65, 114, 126) };
const juce::Colour Palette::panelGrey { juce::Colour::fromRGB (240, 240, 240) };
const juce::Colour Palette::charcoal { juce::Colour::fromRGB (40, 40, 40) };
const juce::Colour Palette::midGrey { juce::Colour::fromRGB (190, 190, 190) };
