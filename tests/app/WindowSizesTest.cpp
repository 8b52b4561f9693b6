/*
 * Checks that every window size is derived from the main display's user area, and that the same
 * functions read the live display list when no area is passed. In the expected values the defaults
 * are 70% of the area's width, with a height that keeps a 1.6 ratio. The minimums are half the
 * width at that same ratio, but never below 1065 × 665. Both have to fit inside the area. The main
 * content area is the largest 1.6 rectangle centred in a given size.
 */
#include "ui/WindowSizes.h"

#include <gtest/gtest.h>

TEST (WindowSizes, FollowTheMainDisplaysUserArea)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        int defaultWidth, defaultHeight, minimumWidth, minimumHeight;
    };
    const Case cases[] = {
        { { 0, 0, 1920, 1040 }, 1344, 840, 1065, 665 },
        { { 0, 0, 1366, 728 }, 1065, 665, 1065, 665 },
        { { 0, 0, 3840, 2080 }, 2688, 1680, 1920, 1200 },
        { { 100, 40, 2560, 1400 }, 1792, 1120, 1280, 800 },
        // No display at all: the lower limits.
        { {}, 1065, 665, 1065, 665 },
    };

    // Trace for 1366 × 728: 70% of 1366 is about 956, which is below 1065, so the default falls to
    // the 1065 × 665 floor, the same as the minimum.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.userArea.toString());
        EXPECT_EQ (getDefaultWindowWidth (c.userArea), c.defaultWidth);
        EXPECT_EQ (getDefaultWindowHeight (c.userArea), c.defaultHeight);
        EXPECT_EQ (getMinimumWindowWidth (c.userArea), c.minimumWidth);
        EXPECT_EQ (getMinimumWindowHeight (c.userArea), c.minimumHeight);
    }

    // The design size has the same 1.6 ratio as every default: 2880 / 1800 = 1.6.
    EXPECT_EQ (getDesignWidth(), 2880);
    EXPECT_EQ (getDesignHeight(), 1800);
}

TEST (WindowSizes, ReadTheDisplayList)
{
    // Whatever display the tests run on (the virtual one, or none), the functions without an
    // area answer for the main display's user area.
    const auto area = getMainDisplayUserArea();
    EXPECT_EQ (getDefaultWindowWidth(), getDefaultWindowWidth (area));
    EXPECT_EQ (getMinimumWindowHeight(), getMinimumWindowHeight (area));
    // Whatever the display, the default width is never below the 1065 floor, which is also what an
    // empty area gives.
    EXPECT_GE (getDefaultWindowWidth(), 1065);
}

TEST (WindowSizes, MainContentFillsOneSideAndIsCentred)
{
    struct Case
    {
        float width, height;
        bool fillsWidth, fillsHeight;
    };
    // For 1900 × 840 the height fills and the width is 840 × 1.6 = 1344, leaving bands of 278 on
    // each side. For 1344 × 1100 the width fills and the height is 840, with bands of 130 above
    // and below.
    const Case cases[] = {
        { 1344.0f, 840.0f, true, true },   // the design's proportions
        { 1900.0f, 840.0f, false, true },  // bands left and right
        { 1344.0f, 1100.0f, true, false }, // bands above and below
        { 0.0f, 0.0f, true, true },        // nothing to fill
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto area = getMainContentArea (c.width, c.height);

        EXPECT_NEAR (area.getCentreX(), c.width / 2.0f, 0.01f);
        EXPECT_NEAR (area.getCentreY(), c.height / 2.0f, 0.01f);
        EXPECT_EQ (area.getWidth() >= c.width - 1.0f, c.fillsWidth);
        EXPECT_EQ (area.getHeight() >= c.height - 1.0f, c.fillsHeight);
        EXPECT_LE (area.getWidth(), c.width + 0.5f);
        EXPECT_LE (area.getHeight(), c.height + 0.5f);

        // The 0 × 0 case gives an empty area, whose ratio would divide by zero, so the ratio is
        // only checked when there is something to measure.
        if (! area.isEmpty())
            EXPECT_NEAR (area.getWidth() / area.getHeight(), 1.6f, 0.01f);
    }
}
