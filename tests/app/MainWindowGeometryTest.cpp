// The main window's arithmetic: its size limits from the frame and the display, the screen check
// at start, and where the title-bar keeper puts a window whose title bar has left the screens.
#include "app/ScreenSizeCheck.h"
#include "app/WindowAutoAdjuster.h"
#include "app/WindowSizeLimits.h"
#include "services/LocalisationManager.h"

#include <gtest/gtest.h>

using ambrel::WindowAutoAdjuster;
using ambrel::WindowSizeLimits;

TEST (WindowSizeLimits, AddFrameAndMenuBarAroundTheContent)
{
    struct Case
    {
        const char* name;
        juce::BorderSize<int> frame; // top, left, bottom, right
        int menuBar, minimumContent, defaultContent;
        int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
        double aspect;
    };
    const Case cases[] = {
        // 1920 x 1040 user area: default 1344 x 840, minimum 1065 x 665.
        { "typical frame", { 30, 2, 2, 2 }, 24, 1065, 1344, 1069, 721, 2884, 1856, 1348.0 / 896.0 },
        { "no frame reported", {}, 24, 1065, 1344, 1065, 689, 2880, 1824, 1344.0 / 864.0 },
        // A minimum beyond the design canvas: the maximum never falls below it.
        { "minimum above the canvas", { 30, 2, 2, 2 }, 24, 3000, 3000, 3004, 1931, 3004, 1931, 3004.0 / 1931.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto limits = WindowSizeLimits::forContent (c.frame, c.menuBar, c.minimumContent, c.defaultContent);
        EXPECT_EQ (limits.minimumWidth, c.minimumWidth);
        EXPECT_EQ (limits.minimumHeight, c.minimumHeight);
        EXPECT_EQ (limits.maximumWidth, c.maximumWidth);
        EXPECT_EQ (limits.maximumHeight, c.maximumHeight);
        // Worked out in single precision.
        EXPECT_NEAR (limits.aspectRatio, c.aspect, 1e-6);
        EXPECT_EQ (limits.aspectRatio, (double) (float) limits.aspectRatio);
    }
}

TEST (WindowSizeLimits, MinimumFollowsTheDisplayTheWindowIsOn)
{
    const juce::BorderSize<int> frame (30, 2, 2, 2);
    struct Case
    {
        juce::Rectangle<int> userArea;
        int minimumContentWidth;
    };
    const Case cases[] = {
        { { 0, 0, 3840, 2080 }, 1920 },
        // Moved on from the large display: the minimum shrinks to this display's, not kept at 1920
        // (which would force the window wider than the display).
        { { 3840, 0, 1920, 1040 }, 1065 },
        { { 0, 0, 1366, 728 }, 1065 },
        // Narrower than the smallest window: never wider than the display leaves room for.
        { { 0, 0, 1024, 768 }, 1020 },
        { {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.userArea.toString());
        EXPECT_EQ (WindowSizeLimits::minimumContentWidthOn (c.userArea, frame), c.minimumContentWidth);
    }
}

TEST (ScreenSizeCheck, JudgesTheFirstDisplayThatIsBothWiderAndHigher)
{
    using Areas = juce::Array<juce::Rectangle<int>>;
    using R = juce::Rectangle<int>;
    EXPECT_EQ (largestUserArea (Areas { R (0, 0, 1920, 1080), R (1920, 0, 2560, 1000) }),
               juce::Rectangle<int> (1920, 1080));
    EXPECT_EQ (largestUserArea (Areas { R (0, 0, 800, 600), R (800, 0, 1920, 1080) }),
               juce::Rectangle<int> (1920, 1080));
    EXPECT_EQ (largestUserArea (Areas {}), juce::Rectangle<int>());

    struct Case
    {
        const char* name;
        Areas userAreas;
        int minimumWidth, minimumHeight;
        bool fits;
    };
    const Case cases[] = {
        { "1920 x 1080 with the typical frame", { R (0, 0, 1920, 1080) }, 1069, 721, true },
        { "exactly the minimum", { R (0, 0, 1069, 721) }, 1069, 721, true },
        // 665 plus frame and menu bar does not fit in 680.
        { "1280 x 680", { R (0, 0, 1280, 680) }, 1069, 721, false },
        // The higher display comes second and is not wider: never considered.
        { "wide first, high second", { R (0, 0, 2560, 700), R (2560, 0, 1200, 1000) }, 1069, 721, false },
        { "no display", {}, 1069, 721, false },
    };

    LocalisationManager::getInstance()->setLanguage ("en");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray shown;
        const bool fits = checkScreenSize (
            c.minimumWidth, c.minimumHeight, c.userAreas,
            [&shown] (const juce::String& title, const juce::String& message, const juce::String& button) {
                shown.addArray ({ title, message, button });
            });
        EXPECT_EQ (fits, c.fits);

        if (c.fits)
            EXPECT_TRUE (shown.isEmpty());
        else
            EXPECT_EQ (shown, juce::StringArray ("Startup Error",
                                                 "Parlune can not start because the screen size is small. Please "
                                                 "change the screen size and restart.",
                                                 "Close"));
    }

    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

TEST (WindowAutoAdjuster, BringsTheTitleBarBackOntoTheScreens)
{
    auto display = [] (juce::Rectangle<int> total, juce::Rectangle<int> user)
    {
        juce::Displays::Display d;
        d.totalArea = total;
        d.userArea = user;
        return d;
    };

    const auto bottomTaskBar = display ({ 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 });
    const auto rightTaskBar = display ({ 0, 0, 1920, 1080 }, { 0, 0, 1860, 1080 });
    const auto leftTaskBar = display ({ 0, 0, 1920, 1080 }, { 60, 0, 1860, 1080 });
    const auto second = display ({ 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 1024 });
    constexpr int T = 30;

    struct Case
    {
        const char* name;
        juce::Array<juce::Displays::Display> displays;
        juce::Rectangle<int> window; // client area; the title bar lies above it
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { "on screen", { bottomTaskBar }, { 100, 100, 800, 500 }, { 100, 100 } },
        // The title bar's top edge comes back to the user area's top.
        { "title bar above the top", { bottomTaskBar }, { 100, 10, 800, 500 }, { 100, 30 } },
        { "title bar below the bottom", { bottomTaskBar }, { 100, 1060, 800, 500 }, { 100, 1040 } },
        { "over a task bar on the right", { rightTaskBar }, { 1870, 300, 800, 500 }, { 1810, 300 } },
        { "over a task bar on the left", { leftTaskBar }, { 10, 300, 40, 500 }, { 70, 300 } },
        { "off every display", { bottomTaskBar, second }, { 5000, 5000, 800, 500 }, { 0, 30 } },
        { "across two displays", { bottomTaskBar, second }, { 1800, 100, 800, 500 }, { 1800, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (WindowAutoAdjuster::positionOnScreen (c.window, T, c.displays, c.displays[0].userArea), c.expected);
    }
}
