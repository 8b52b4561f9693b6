#include "ui/LevelMeter.h"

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
    meter.timerCallback(); // no source yet: nothing happens

    int calls = 0;
    meter.levelSource = [&] { ++calls; };
    meter.timerCallback();
    meter.timerCallback();
    EXPECT_EQ (calls, 2);
}
