#include "ui/SignalFlowUI.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

using ambrel::SignalFlowUI;

TEST (SignalFlowStrip, FramesKeepTheirStartOpacities)
{
    SignalFlowUI strip;
    const float opacities[] = { 0.6202f, 0.6564f, 0.3670f, 0.9096f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (strip.getFrame (i).getOpacity(), opacities[i], 1e-4f) << i;
    EXPECT_FALSE (strip.isTimerRunning());
}

TEST (SignalFlowStrip, OscillatorIsATriangle)
{
    struct Case
    {
        float phase, value, phaseAfter;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },                       //
        { 1.5707964f, 0.5f, 1.5707964f },           // a quarter turn
        { 3.1415927f, 1.0f, 3.1415927f },           // the top at pi
        { 4.712389f, 0.5f, 4.712389f },             //
        { 7.0853f, 0.2553f, 7.0853f - 6.2831855f }, // wrapped once
        { -1.0f, 0.0f, -1.0f },                     // a negative phase
    };
    for (const auto& c : cases)
    {
        SignalFlowUI::Oscillator o { 0.0f, c.phase, 0.0f };
        o.evaluate();
        EXPECT_NEAR (o.value, c.value, 1e-4f) << c.phase;
        EXPECT_FLOAT_EQ (o.phase, c.phaseAfter) << c.phase;
    }
}

TEST (SignalFlowStrip, BypassSwapsTheFourFramesOnly)
{
    SignalFlowUI strip;
    strip.setSize (1344, 840);
    const auto shared = strip.getSharedImage().getImage();
    const auto annotation = strip.getAnnotationLine().getTransform();
    const auto frameBounds = strip.getFrame (3).getBoundsInParent();

    const std::pair<const char*, int> on[] = {
        { BinaryData::signalflow_bypass_on_1of4_png, BinaryData::signalflow_bypass_on_1of4_pngSize },
        { BinaryData::signalflow_bypass_on_2of4_png, BinaryData::signalflow_bypass_on_2of4_pngSize },
        { BinaryData::signalflow_bypass_on_3of4_png, BinaryData::signalflow_bypass_on_3of4_pngSize },
        { BinaryData::signalflow_bypass_on_4of4_png, BinaryData::signalflow_bypass_on_4of4_pngSize },
    };
    const std::pair<const char*, int> off[] = {
        { BinaryData::signalflow_bypass_off_1of4_png, BinaryData::signalflow_bypass_off_1of4_pngSize },
        { BinaryData::signalflow_bypass_off_2of4_png, BinaryData::signalflow_bypass_off_2of4_pngSize },
        { BinaryData::signalflow_bypass_off_3of4_png, BinaryData::signalflow_bypass_off_3of4_pngSize },
        { BinaryData::signalflow_bypass_off_4of4_png, BinaryData::signalflow_bypass_off_4of4_pngSize },
    };

    for (const bool bypassed : { true, false })
    {
        strip.setBypassed (bypassed);
        for (int i = 0; i < 4; ++i)
        {
            const auto& [data, size] = (bypassed ? on : off)[i];
            EXPECT_EQ (strip.getFrame (i).getImage(), juce::ImageCache::getFromMemory (data, size)) << i;
        }
        EXPECT_EQ (strip.getSharedImage().getImage(), shared);
        EXPECT_EQ (strip.getAnnotationLine().getTransform(), annotation);
        EXPECT_EQ (strip.getFrame (3).getBoundsInParent(), frameBounds);
    }
}

TEST (SignalFlowStrip, ClicksReachThePanelsBeneath)
{
    juce::Component window;
    juce::Component panel;
    SignalFlowUI strip;
    window.setSize (1344, 840);
    window.setVisible (true);
    window.addAndMakeVisible (panel);
    window.addAndMakeVisible (strip);
    panel.setBounds (352, 131, 538, 438);
    strip.setBounds (window.getLocalBounds());

    EXPECT_EQ (window.getComponentAt (600, 400), &panel);
    EXPECT_EQ (window.getComponentAt (10, 10), &window);
}
