#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Writes the present size of the native window that holds the component into the window's
// X size hints as the size it asks for. LV2 hosts that embed the window with
// suil take the window's natural size from there, or else keep the size the
// window had when it was embedded, so a fixed-size host window would never
// shrink back. Does nothing without an X11 window.
void publishWindowSizeHint (juce::Component& component);
