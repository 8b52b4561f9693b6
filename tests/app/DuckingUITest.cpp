#include "ui/DuckingUI.h"

#include "audio/DuckingProcessor.h"
#include "audio/ZephyneAudioService.h"

#include "tests/support/PanelTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using ambrel::DuckingUI;
using testsupport::click;

namespace
{
const juce::Colour cyan { 0xff51ede5 }, grey { 0xff827f93 };

class DuckingPanel : public testing::Test
{
protected:
    testsupport::ScopedHome home;
    testsupport::ScopedSkinLookAndFeel skin;
    ambrel::ZephyneAudioService audioService;
    juce::Component parent;
    DuckingUI panel { audioService };

    void SetUp() override
    {
        parent.setSize (400, 300);
        parent.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 311, 237);
        panel.refresh();
    }

    juce::AudioProcessorParameter& choice()
    {
        return testsupport::parameterOf (audioService, ProcessorType::Ducking, 0);
    }
    DuckingProcessor& processor()
    {
        return testsupport::processorOf<DuckingProcessor> (audioService, ProcessorType::Ducking);
    }

    // The curve drawn in cyan, and the one on top of the three (-1 when none is cyan).
    int highlightedCurve()
    {
        int found = -1;
        for (int i = 0; i < 3; ++i)
            if (panel.getCurve (i).getOverlayColour() == cyan)
                found = i;
            else
                EXPECT_EQ (panel.getCurve (i).getOverlayColour(), grey) << i;
        return found;
    }
    int topCurve()
    {
        int top = -1, topIndex = -1;
        for (int i = 0; i < 3; ++i)
            if (const int z = panel.getIndexOfChildComponent (&panel.getCurve (i)); z > topIndex)
                topIndex = z, top = i;
        return top;
    }
};
} // namespace

TEST_F (DuckingPanel, ClickSetsTheChoiceAndHighlightsItsCurve)
{
    EXPECT_EQ (panel.getShownChoice(), 1);
    EXPECT_TRUE (panel.getButton (0).getToggleState());
    EXPECT_EQ (highlightedCurve(), 0);

    struct Step
    {
        int button;
        float normalised;
    };
    // WEAK, the selected button again, STRONG, back to OFF.
    for (const auto step : { Step { 1, 0.5f }, Step { 1, 0.5f }, Step { 2, 1.0f }, Step { 0, 0.0f } })
    {
        SCOPED_TRACE (step.button);
        click (panel.getButton (step.button));

        EXPECT_EQ (choice().getValue(), step.normalised);
        EXPECT_EQ (panel.getShownChoice(), step.button + 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (panel.getButton (i).getToggleState(), i == step.button) << i;
        EXPECT_EQ (highlightedCurve(), step.button);
        EXPECT_EQ (topCurve(), step.button);
    }
}

TEST_F (DuckingPanel, RefreshFollowsTheRestoredChoiceAndShowsNoneWhileDisabled)
{
    // A graph rebuild restored STRONG.
    choice().setValue (1.0f);
    panel.refresh();
    EXPECT_TRUE (panel.getButton (2).getToggleState());
    EXPECT_EQ (highlightedCurve(), 2);

    // Disabled when the background input is lost: no curve is lit at the next change.
    parent.setEnabled (false);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (panel.getButton (i).getAlpha(), 0.15f, 0.005f);
        EXPECT_EQ (panel.getButton (i).getMouseCursor(), juce::MouseCursor::NormalCursor);
    }
    EXPECT_EQ (panel.getReactorIndicator().getAlpha(), 1.0f);
    choice().setValue (0.5f);
    panel.refresh();
    EXPECT_EQ (panel.getShownChoice(), 0);
    EXPECT_EQ (highlightedCurve(), -1);

    parent.setEnabled (true);
    EXPECT_EQ (panel.getButton (1).getMouseCursor(), juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (panel.getButton (1).getAlpha(), 1.0f);
}

TEST_F (DuckingPanel, IndicatorsFollowTheProcessorOnEveryPoll)
{
    struct Case
    {
        float choice;
        bool ducking;
        float gain;
        bool enabled;
        juce::Colour ripple;
        float dot;
    };
    // One after the other on the same indicators: the dot and the ripple keep their last state
    // while the panel is disabled, so they light again only after it has gone off and on.
    const Case cases[] = {
        { 0.0f, true, 1.0f, true, cyan, 0.0f },   // OFF: the voice is heard, nothing lowered
        { 0.0f, true, 0.5f, true, cyan, 0.0f },   // OFF never shows the dot
        { 0.5f, true, 0.5f, true, cyan, 1.0f },   // WEAK, lowered
        { 0.5f, false, 0.9f, true, grey, 1.0f },  // voice gone, the background still rising
        { 0.5f, false, 1.0f, true, grey, 0.0f },  // back at full level
        { 1.0f, true, 0.02f, true, cyan, 1.0f },  // STRONG, lowered
        { 1.0f, true, 0.02f, false, grey, 0.0f }, // disabled: dark at the next poll
        { 1.0f, true, 0.02f, true, grey, 0.0f },  // enabled again, still lowered: stays dark
        { 1.0f, false, 1.0f, true, grey, 0.0f },  // off ...
        { 1.0f, true, 0.5f, true, cyan, 1.0f },   // ... and on again
    };

    auto& ripple = panel.getRippleIndicator();
    auto& dot = panel.getReactorIndicator();
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        const auto& c = cases[i];
        choice().setValue (c.choice);
        processor().isDucking = c.ducking;
        processor().currentGain = c.gain;
        parent.setEnabled (c.enabled);

        ripple.poll();
        dot.poll();
        EXPECT_EQ (ripple.getColour(), c.ripple);
        EXPECT_EQ (dot.getDotOpacity(), c.dot);
    }
}

TEST_F (DuckingPanel, GoldenRatioLayout)
{
    // 200 high: curves 123, title 29, buttons 46 (42 after the 2-pixel inset), 2 left over.
    panel.setBounds (0, 0, 312, 200);
    const int xs[] = { 8, 108, 208 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (panel.getButton (i).getBounds(), juce::Rectangle<int> (xs[i], 154, 96, 42)) << i;
    EXPECT_EQ (panel.getRippleIndicator().getBounds(), juce::Rectangle<int> (24, 0, 264, 46));
    EXPECT_EQ (panel.getReactorIndicator().getBounds(), juce::Rectangle<int> (68, 129, 34, 17));
    for (int i = 0; i < 3; ++i)
    {
        const auto curve = panel.getCurve (i).getBoundsInParent();
        EXPECT_GE (curve.getY(), 0);
        EXPECT_LE (curve.getBottom(), 124);
    }
}
