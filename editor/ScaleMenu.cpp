#include "ScaleMenu.h"

#include "plugin/UserSettings.h"

#include <algorithm>
#include <array>

namespace
{
constexpr std::array<int, 9> stepPercents { 75, 80, 90, 100, 110, 120, 130, 140, 150 };

// 100% shows the editor at 0.8 of its design size.
constexpr double factorOf (int percent) noexcept { return percent * 0.01 * 0.8; }
constexpr double smallestStepFactor = factorOf (stepPercents.front());

constexpr double designWidth = 1062.0;
constexpr double designHeight = 897.0;
constexpr double displayMargin = 120.0;

UserAreaSource& userAreaSource()
{
    static UserAreaSource source;
    return source;
}

std::optional<juce::Rectangle<int>> desktopUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}
} // namespace

void setUserAreaSource (UserAreaSource source)
{
    userAreaSource() = std::move (source);
}

std::optional<juce::Rectangle<int>> getPrimaryUserArea()
{
    if (const auto& source = userAreaSource())
        return source();

    return desktopUserArea();
}

double maximumScaleFor (juce::Rectangle<int> userArea) noexcept
{
    const auto m = std::min ((userArea.getHeight() - displayMargin) / designHeight,
                             (userArea.getWidth() - displayMargin) / designWidth);
    return m < 0.5 ? 0.0 : m;
}

double getMaximumScale()
{
    if (const auto area = getPrimaryUserArea())
        return maximumScaleFor (*area);

    return 1.0;
}

// A zero maximum (a work area below 651 x 569) or a stored percent of zero or
// less would give the editor no size at all, or a mirrored one. The smallest
// step's factor, 0.6, stands in for either: an editor has to stay usable even
// when it does not fit.
float scaleFactorFor (int percent, double maximum) noexcept
{
    const auto wanted = factorOf (percent);
    const auto limit = maximum > 0.0 ? maximum : smallestStepFactor;
    return (float) std::min (limit, wanted > 0.0 ? wanted : smallestStepFactor);
}

juce::PopupMenu makeScaleMenu (juce::LookAndFeel* lookAndFeel, float maximum, int currentPercent)
{
    // The step is compared as percent / 100 against the maximum, although the
    // factor applied is smaller: an enabled step is never cut by the display.
    const float limit = maximum * 100.0f;

    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);

    for (size_t i = 0; i < stepPercents.size(); ++i)
    {
        const auto percent = stepPercents[i];
        menu.addItem ((int) i + 1, juce::String (percent) + "%", limit >= (float) percent, percent == currentPercent);
    }

    return menu;
}

void showScaleMenu (juce::LookAndFeel& lookAndFeel, float maximum, std::function<void (int)> onScaleChosen)
{
    makeScaleMenu (&lookAndFeel, maximum, corvalune::UserSettings::uiScaling)
        .showMenuAsync (juce::PopupMenu::Options(),
                        [onScaleChosen = std::move (onScaleChosen)] (int itemId) {
                            handleScaleMenuResult (itemId, onScaleChosen);
                        });
}

void handleScaleMenuResult (int itemId, const std::function<void (int)>& onScaleChosen)
{
    if (itemId < 1 || itemId > (int) stepPercents.size() || ! onScaleChosen)
        return;

    onScaleChosen (stepPercents[(size_t) itemId - 1]);
}
