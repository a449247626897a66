/*
 * Builds typefaces and fonts from the Open Sans bytes embedded in the binary. makeFont wraps
 * makeTypeface and sets only the height on the result.
 */
#include "Resources.h"

juce::Typeface::Ptr Resources::makeTypeface (Face face)
{
    if (face == Face::light)
        return juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansLight_ttf,
                                                        (size_t) BinaryData::OpenSansLight_ttfSize);

    // Any face other than light, which here means regular, falls through to the regular bytes.
    return juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansRegular_ttf,
                                                    (size_t) BinaryData::OpenSansRegular_ttfSize);
}

juce::Font Resources::makeFont (Face face, float height)
{
    juce::Font font (makeTypeface (face));
    font.setHeight (height);
    return font;
}
