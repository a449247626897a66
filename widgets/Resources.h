#pragma once

#include <juce_graphics/juce_graphics.h>
#include <BinaryData.h>

// Access to the files embedded in the module: the background artwork
// (BinaryData::bg100_png) and the two Open Sans faces, from which every font
// of the editor is made.
struct Resources
{
    enum class Face
    {
        light,
        regular
    };

    // A typeface made from the embedded bytes of the face.
    static juce::Typeface::Ptr makeTypeface (Face face);

    // A font of the face at the given height in pixels. The weight comes from
    // the face itself, never from style flags.
    static juce::Font makeFont (Face face, float height);

    static juce::Font lightFont (float height) { return makeFont (Face::light, height); }
    static juce::Font regularFont (float height) { return makeFont (Face::regular, height); }
};
