#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The editor's size menu: nine steps from 75% to 150%, each shown as a
// uniform scale factor of percent x 0.008, never larger than the primary
// display allows. Message thread only.

// Where the primary display's work area comes from: nothing when there is no
// display. Tests give their own; an empty function restores the desktop's.
using UserAreaSource = std::function<std::optional<juce::Rectangle<int>>()>;
void setUserAreaSource (UserAreaSource source);

// The primary display's work area in logical pixels, if there is a display.
[[nodiscard]] std::optional<juce::Rectangle<int>> getPrimaryUserArea();

// The largest factor a work area allows with a margin of 120 each way, or 0
// when even half the size would not fit.
[[nodiscard]] double maximumScaleFor (juce::Rectangle<int> userArea) noexcept;

// The largest factor the primary display allows; 1.0 without a display.
[[nodiscard]] double getMaximumScale();

// The factor the editor applies for a stored percent under a maximum from
// maximumScaleFor. Always positive.
[[nodiscard]] float scaleFactorFor (int percent, double maximum) noexcept;

// The menu: steps enabled while they fit the maximum, the current one ticked.
[[nodiscard]] juce::PopupMenu makeScaleMenu (juce::LookAndFeel* lookAndFeel, float maximum, int currentPercent);

// Shows the menu for the stored percent at the mouse; a choice reaches
// onScaleChosen as a percent, later, from the message loop.
void showScaleMenu (juce::LookAndFeel& lookAndFeel, float maximum, std::function<void (int)> onScaleChosen);

// Passes the percent of a step's item id on; any other id (0 is a dismissed
// menu) does nothing.
void handleScaleMenuResult (int itemId, const std::function<void (int)>& onScaleChosen);
