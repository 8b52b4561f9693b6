/*
 * Derives window sizes from the main display's user area at a fixed 1.6 width-to-height ratio, and
 * fits the main content into any area at the default window's proportions.
 */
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
    // Never narrower than smallestWindowWidth: on a 1920-wide user area the default width is 1344
    // and the minimum 960 raised to 1065; an empty area gives 1065 for both.
    return juce::jmax (smallestWindowWidth, (int) (share * userArea.getWidth()));
}

}

// Truncates: a width of 1065 gives 665.
int getWindowHeightForWidth (int width) { return (int) (width / windowAspect); }

juce::Rectangle<float> getMainContentArea (float width, float height)
{
    const int D = getDefaultWindowWidth();
    const int Dh = getWindowHeightForWidth (D);
    // The aspect comes from the truncated default size, so it can differ slightly from
    // windowAspect.
    const float aspect = (float) D / (float) Dh;

    float cw = aspect * height, ch = height;
    // A wider area is filled in height and centred sideways: 1600 by 800 gives content about 1280
    // wide starting near x 160; a narrower one is filled in width. A zero height skips the
    // division and yields an empty rectangle.
    if (height > 0.0f && width / height < aspect)
    {
        cw = width;
        ch = ((float) Dh / (float) D) * width;
    }

    return { width * 0.5f - cw * 0.5f, height * 0.5f - ch * 0.5f, cw, ch };
}

int getDesignWidth() { return designWidth; }
int getDesignHeight() { return designHeight; }

int getDefaultWindowWidth (juce::Rectangle<int> userArea) { return widthFor (userArea, defaultShareOfDisplay); }
int getDefaultWindowHeight (juce::Rectangle<int> userArea)
{
    return getWindowHeightForWidth (getDefaultWindowWidth (userArea));
}
int getMinimumWindowWidth (juce::Rectangle<int> userArea) { return widthFor (userArea, minimumShareOfDisplay); }
int getMinimumWindowHeight (juce::Rectangle<int> userArea)
{
    return getWindowHeightForWidth (getMinimumWindowWidth (userArea));
}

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
