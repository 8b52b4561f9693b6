#include "ui/FramePoll.h"
#include "ui/LevelMeter.h"

#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

using ambrel::LevelMeter;

TEST (LevelMeter, MapsDecibelsFromMinus65ToPlus12)
{
    const std::pair<float, float> cases[] = {
        { -100.0f, 0.0f },       { -80.0f, 0.0f }, { -65.0f, 0.0f }, { -26.5f, 0.5f },
        { 0.0f, 65.0f / 77.0f }, { 12.0f, 1.0f },  { 20.0f, 1.0f },
    };

    LevelMeter meter;
    for (auto [decibels, level] : cases)
    {
        meter.setLevel (decibels);
        EXPECT_FLOAT_EQ (meter.getLevel(), level) << decibels;
    }
}

TEST (LevelMeter, BarFillsTheLowerShareAcrossTheWholeWidth)
{
    // Twice as wide as the images' proportions: the bar stretches, the scale stays centred.
    LevelMeter meter;
    meter.setSize (302, 530);
    meter.setLevel (0.0f);

    juce::Image bar (juce::Image::ARGB, 302, 530, true, juce::SoftwareImageType());
    {
        juce::Graphics g (bar);
        meter.paint (g);
    }

    auto litInRow = [&] (int y, int fromX, int toX)
    {
        for (int x = fromX; x < toX; ++x)
            if (bar.getPixelAt (x, y).getAlpha() > 0)
                return true;
        return false;
    };

    int top = -1;
    for (int y = 0; y < 530 && top < 0; ++y)
        if (litInRow (y, 0, 302))
            top = y;

    // 0 dB leaves 12/77 of the height empty (the gradient is drawn in segments 6 pixels apart).
    EXPECT_NEAR (top, 530 * 12 / 77, 6);
    // The gradient's band (x 45 to 106 of 151) lands at x 90 to 212.
    EXPECT_TRUE (litInRow (500, 200, 212));
    EXPECT_FALSE (litInRow (500, 0, 80));

    meter.setLevel (-70.0f);
    juce::Image empty (juce::Image::ARGB, 302, 530, true, juce::SoftwareImageType());
    {
        juce::Graphics g (empty);
        meter.paint (g);
    }
    for (int y = 0; y < 530; y += 5)
        for (int x = 0; x < 302; x += 5)
            ASSERT_EQ (empty.getPixelAt (x, y).getAlpha(), 0);
}

TEST (LevelMeter, TickCallsTheLevelSourceWhenThereIsOne)
{
    LevelMeter meter;
    meter.poll(); // no source yet: nothing happens

    int calls = 0;
    meter.levelSource = [&] { ++calls; };
    meter.poll();
    meter.poll();
    EXPECT_EQ (calls, 2);
}

// Polls fall on refreshes, an interval apart on average whatever the refresh rate; a refresh slower
// than the interval polls every time, and a gap does not bring a burst of polls after it.
TEST (FramePoll, KeepsTheIntervalBetweenRefreshes)
{
    struct Case
    {
        const char* what;
        double refreshMs;
        double untilMs;
        int polls;
    };
    const Case cases[] = {
        { "60 Hz", 1000.0 / 60.0, 4100.0, 100 },
        { "100 Hz", 10.0, 4100.0, 100 },
        { "144 Hz", 1000.0 / 144.0, 4100.0, 100 },
        { "slower than the interval", 50.0, 1000.0, 20 },
    };
    for (const auto& c : cases)
    {
        int polls = 0;
        juce::Component shownNowhere;
        ambrel::FramePoll poll (shownNowhere, 41.0, [&] { ++polls; });
        for (double t = 1000.0; t < 1000.0 + c.untilMs - 1.0e-6; t += c.refreshMs)
            poll.refresh (t);
        EXPECT_NEAR (polls, c.polls, 1) << c.what;
    }

    int polls = 0;
    juce::Component shownNowhere;
    ambrel::FramePoll poll (shownNowhere, 41.0, [&] { ++polls; });
    for (const double t : { 0.0, 2000.0, 2010.0, 2020.0, 2030.0, 2040.0 })
        poll.refresh (t);
    EXPECT_EQ (polls, 2) << "a poll at the start and one after the gap";
    poll.refresh (2041.0);
    EXPECT_EQ (polls, 3);
}

// Nobody calls poll here: a meter in a shown window follows its source by itself, up to a level
// and back to rest.
TEST (LevelMeter, FollowsItsSourceInAShownWindow)
{
    LevelMeter meter;
    float decibels = -100.0f;
    int polls = 0;
    meter.levelSource = [&]
    {
        ++polls;
        meter.setLevel (decibels);
        meter.repaintChangedBar();
    };
    meter.setSize (60, 200);
    meter.addToDesktop (0);
    meter.setVisible (true);

    decibels = 0.0f;
    EXPECT_TRUE (testsupport::pumpUntil ("the meter showing 0 dB", [&] { return meter.getLevel() > 0.8f; }));
    decibels = -100.0f;
    EXPECT_TRUE (testsupport::pumpUntil ("the meter back at rest", [&] { return meter.getLevel() == 0.0f; }));

    meter.removeFromDesktop();
    const int pollsShown = polls;
    testsupport::pump (200);
    EXPECT_EQ (polls, pollsShown) << "a meter in no window polls nothing";
}
