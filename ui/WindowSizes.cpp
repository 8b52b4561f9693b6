#include "ui/WindowSizes.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int designWidth = 2880;
constexpr int designHeight = 1800;
constexpr int smallestWindowWidth = 1065;
constexpr double windowAspect = 1.6;
constexpr double defaultShareOfDisplay = 0.7;
constexpr double minimumShareOfDisplay = 0.5;

int widthFor (juce::Rectangle<int> userArea, double share)
{
    return juce::jmax (smallestWindowWidth, (int) (share * userArea.getWidth()));
}

int heightFor (int width) { return (int) (width / windowAspect); }
}

int getDesignWidth() { return designWidth; }
int getDesignHeight() { return designHeight; }

int getDefaultWindowWidth (juce::Rectangle<int> userArea) { return widthFor (userArea, defaultShareOfDisplay); }
int getDefaultWindowHeight (juce::Rectangle<int> userArea) { return heightFor (getDefaultWindowWidth (userArea)); }
int getMinimumWindowWidth (juce::Rectangle<int> userArea) { return widthFor (userArea, minimumShareOfDisplay); }
int getMinimumWindowHeight (juce::Rectangle<int> userArea) { return heightFor (getMinimumWindowWidth (userArea)); }

int getDefaultWindowWidth() { return getDefaultWindowWidth (getMainDisplayUserArea()); }
int getDefaultWindowHeight() { return getDefaultWindowHeight (getMainDisplayUserArea()); }
int getMinimumWindowWidth() { return getMinimumWindowWidth (getMainDisplayUserArea()); }
int getMinimumWindowHeight() { return getMinimumWindowHeight (getMainDisplayUserArea()); }

juce::Rectangle<int> getMainDisplayUserArea()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;

    for (const auto& display : displays)
        if (display.isMain)
            return display.userArea;

    if (! displays.isEmpty())
        return displays.getReference (0).userArea;

    return {};
}
