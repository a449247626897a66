#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws the editor's background picture at scale 1: gradient and maze lines,
// logo and title lettering, the two light panels and every control caption,
// each caption placed beside the control the editor puts over the picture.
namespace BackgroundArtwork
{
constexpr int width = 1062;
constexpr int height = 898;

// An opaque RGB image of width × height pixels; the same picture every run.
juce::Image render();
}
