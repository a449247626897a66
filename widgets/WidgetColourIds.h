#pragma once

// Colour ids of our own widgets, outside the framework's ranges. The widgets
// read them from the look-and-feel, so a colour set on a widget wins.
enum WidgetColourIds
{
    spinnerBackgroundColourId = 0x200001,
    spinnerTextColourId = 0x200002,
    roundToggleColourId = 0x200003
};
