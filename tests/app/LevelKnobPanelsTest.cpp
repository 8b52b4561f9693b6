/*
 * Checks the mix-level, noise-gate and output panels against the parameters they drive in a real
 * audio service. The fixture parents all three panels in one component, so a single enable switch
 * reaches them all, and it refreshes each panel once so the labels start from the parameter
 * values. bound() pairs each panel's control and value label with its parameter, so one table of
 * cases runs over all three panels. Parameters are normalised from 0 to 1, while the controls and
 * labels work in percent from 0 to 100.
 */
#include "ui/LevelValueControl.h"
#include "ui/MeterLevelSource.h"
#include "ui/MixLevelUI.h"
#include "ui/NoiseGateUI.h"
#include "ui/OutputUI.h"

#include "audio/LevelMeterProcessor.h"
#include "audio/ZephyneAudioService.h"

#include "tests/support/PanelTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <memory>

using ambrel::LevelKnobPanel;
using testsupport::click;
using testsupport::parameterOf;
using testsupport::typeInto;

namespace
{
class KnobPanels : public testing::Test
{
protected:
    // Members are built in declaration order and destroyed in reverse. So home and skin exist
    // before the service and the panels are built, and they outlive them.
    testsupport::ScopedHome home;
    testsupport::ScopedSkinLookAndFeel skin;
    ambrel::ZephyneAudioService audioService;
    juce::Component parent;
    // Each panel takes the service in its constructor, so these members must stay declared after
    // audioService.
    ambrel::MixLevelUI mixLevel { audioService };
    ambrel::NoiseGateUI noiseGate { audioService };
    ambrel::OutputUI output { audioService };

    void SetUp() override
    {
        parent.setSize (800, 600);
        // Mix level and noise gate get the same 218 x 237 bounds and overlap. The tests read
        // values, bounds and alpha, never pixels, so the overlap does not matter.
        for (auto* panel : std::initializer_list<juce::Component*> { &mixLevel, &noiseGate })
        {
            parent.addAndMakeVisible (panel);
            panel->setBounds (0, 0, 218, 237);
        }
        parent.addAndMakeVisible (output);
        output.setBounds (0, 0, 398, 438);
        // Without this first refresh, the labels would not yet show the starting parameter values
        // that the tests compare against.
        mixLevel.refresh();
        noiseGate.refresh();
        output.refresh();
    }

    // Each panel with the parameter it drives.
    struct Bound
    {
        const char* name;
        juce::Slider& control;
        juce::Label& valueLabel;
        juce::AudioProcessorParameter& parameter;
    };

    // Mixer parameter 1 drives the mix-level knob and mixer parameter 2 drives the output slider;
    // the noise gate uses its own parameter 0. The returned references point into this fixture, so
    // use them only while it lives.
    std::vector<Bound> bound()
    {
        return {
            { "mix level", mixLevel.getKnob(), mixLevel.getValueLabel(),
              parameterOf (audioService, ProcessorType::Mixer, 1) },
            { "noise gate", noiseGate.getKnob(), noiseGate.getValueLabel(),
              parameterOf (audioService, ProcessorType::NoiseGate, 0) },
            { "output", output.getSlider(), output.getValueLabel(),
              parameterOf (audioService, ProcessorType::Mixer, 2) },
        };
    }

    void refreshAll()
    {
        mixLevel.refresh();
        noiseGate.refresh();
        output.refresh();
    }
};
} // namespace

TEST_F (KnobPanels, TypedEntriesSetTheParameter)
{
    struct Case
    {
        const char* typed;
        float parameter;
        const char* shown;
    };
    // Each entry is read as a percent, clamped to 0 to 100, and divided by 100. For example, "42"
    // gives 0.42 and shows "42%", and "250" clamps to 100, giving 1.0.
    const Case cases[] = {
        { "250", 1.0f, "100%" },        // clamped to the range
        { "42", 0.42f, "42%" },         //
        { "", 0.0f, "0%" },             // an empty entry reads 0
        { "007", 0.07f, "7%" },         // leading zeros
        { "9999999999", 1.0f, "100%" }, // ten digits do not wrap around
        { "4a2", 0.42f, "42%" },        // letters are refused as they are typed
    };

    for (auto& b : bound())
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (b.name) + " <- \"" + c.typed + "\"");
            // Resetting to 0.5 and refreshing before each case gives the label a known text, so
            // every typed entry differs from what is shown.
            b.parameter.setValue (0.5f);
            refreshAll();
            typeInto (b.valueLabel, c.typed);

            EXPECT_NEAR (b.parameter.getValue(), c.parameter, 1e-6f);
            EXPECT_EQ (b.valueLabel.getText(), c.shown);
        }
}

TEST_F (KnobPanels, TheFieldTakesTenDigitsAtMost)
{
    // The editor keeps at most ten characters and drops the non-digit, so "12345678901x" keeps
    // only its first ten digits.
    auto& label = noiseGate.getValueLabel();
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret ("12345678901x");
    EXPECT_EQ (editor->getText(), "1234567890");
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    label.hideEditor (true);
}

TEST_F (KnobPanels, EntryParsingStopsAtTenDigits)
{
    // parseEntry reads leading digits and stops at ten of them, so twenty nines still give
    // 9999999999. That is too big for a 32-bit int, hence the long long. It also stops at the
    // first letter ("12ab" gives 12), and an empty entry gives 0.
    EXPECT_EQ (ambrel::LevelValueControl::parseEntry ("9999999999"), 9999999999LL);
    EXPECT_EQ (ambrel::LevelValueControl::parseEntry ("99999999999999999999"), 9999999999LL);
    EXPECT_EQ (ambrel::LevelValueControl::parseEntry ("12ab"), 12);
    EXPECT_EQ (ambrel::LevelValueControl::parseEntry (""), 0);
}

TEST_F (KnobPanels, MovingTheControlSetsTheNormalisedParameter)
{
    for (auto& b : bound())
    {
        SCOPED_TRACE (b.name);
        // A synchronous notification lets the parameter and label update before the checks run: 35
        // on the 0 to 100 control gives 0.35.
        b.control.setValue (35.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (b.parameter.getValue(), 0.35f);
        EXPECT_EQ (b.valueLabel.getText(), "35%");
    }
}

TEST_F (KnobPanels, RefreshChangesNothingUnlessTheValueMoved)
{
    for (auto& b : bound())
    {
        SCOPED_TRACE (b.name);
        b.parameter.setValue (0.6f);
        refreshAll();
        ASSERT_EQ (b.valueLabel.getText(), "60%");

        // Unchanged since last shown: the controls are left as they are, even when something
        // else moved them meanwhile.
        b.control.setValue (10.0, juce::dontSendNotification);
        // Both widgets are changed without notification, so the parameter stays at 0.6. Refresh
        // then compares the parameter with the value it last showed, not with what the widgets now
        // hold.
        b.valueLabel.setText ("x", juce::dontSendNotification);
        const auto colour = b.valueLabel.findColour (juce::Label::textColourId);
        refreshAll();
        EXPECT_EQ (b.control.getValue(), 10.0);
        EXPECT_EQ (b.valueLabel.getText(), "x");
        EXPECT_EQ (b.valueLabel.findColour (juce::Label::textColourId), colour);

        // While the field is being edited, a new value moves the control only.
        b.valueLabel.showEditor();
        // With the editor open, the new value 0.2 moves the control to 20 but leaves the text
        // being typed alone.
        b.parameter.setValue (0.2f);
        refreshAll();
        EXPECT_EQ (b.control.getValue(), 20.0);
        EXPECT_EQ (b.valueLabel.getText(), "x");
        b.valueLabel.hideEditor (true);
    }
}

TEST_F (KnobPanels, MuteFollowsTheServiceAtTheNextRefresh)
{
    auto& mute = output.getMuteButton();
    EXPECT_FALSE (mute.getToggleState());

    // A command mutes: the button shows it at the next refresh.
    audioService.setMute (true);
    // setMute does not reach the button by itself; the button only catches up when refresh is
    // called.
    EXPECT_FALSE (mute.getToggleState());
    output.refresh();
    EXPECT_TRUE (mute.getToggleState());

    // The button un-mutes voice and background together.
    click (mute);
    // One click clears both the voice-mute and background-mute parameters; the second click sets
    // them back to 1.
    EXPECT_FALSE (mute.getToggleState());
    EXPECT_EQ (parameterOf (audioService, ProcessorType::VoiceMute, 0).getValue(), 0.0f);
    EXPECT_EQ (parameterOf (audioService, ProcessorType::BGMMute, 0).getValue(), 0.0f);
    click (mute);
    EXPECT_EQ (parameterOf (audioService, ProcessorType::BGMMute, 0).getValue(), 1.0f);
}

TEST_F (KnobPanels, MeterSourceConvertsOnlyNewReadings)
{
    auto& meter = output.getLevelMeter();
    auto& processor = testsupport::processorOf<ambrel::LevelMeterProcessor> (audioService, ProcessorType::OutputMeter);
    // Zero and very small readings are floored at -100 dB. Otherwise 20 x log10 applies, so 0.1
    // gives -20.
    EXPECT_EQ (ambrel::MeterLevelSource::toDecibels (0.0f), -100.0f);
    EXPECT_EQ (ambrel::MeterLevelSource::toDecibels (1.0e-9f), -100.0f);
    EXPECT_NEAR (ambrel::MeterLevelSource::toDecibels (0.1f), -20.0f, 1e-4f);

    // Silence sits at the bottom of the meter.
    processor.rmsLevel = 0.0f;
    meter.poll();
    EXPECT_EQ (meter.getLevel(), 0.0f);

    // 0 dB; then an unchanged reading leaves what the meter was given meanwhile alone.
    processor.rmsLevel = 1.0f;
    meter.poll();
    // The meter spans -65 to +12 dB, 77 dB in all. A reading of 1.0 is 0 dB, which gives (0 + 65)
    // / 77.
    EXPECT_NEAR (meter.getLevel(), 65.0f / 77.0f, 1e-6f);
    // The reading is still 1.0, so the next poll sees no new value and keeps the -65 dB set here,
    // which is level 0.
    meter.setLevel (-65.0f);
    meter.poll();
    EXPECT_EQ (meter.getLevel(), 0.0f);
}

TEST_F (KnobPanels, DisabledMixLevelIsDimmedAndBlocked)
{
    // Disabling the parent reaches every panel. The mix-level knob, value label, frame and title
    // each drop to alpha 0.15 and lose the pointing cursor.
    parent.setEnabled (false);
    for (auto* c : std::initializer_list<juce::Component*> { &mixLevel.getKnob(), &mixLevel.getValueLabel(),
                                                             &mixLevel.getValueFrame(), &mixLevel.getTitleLabel() })
    {
        EXPECT_NEAR (c->getAlpha(), 0.15f, 0.005f);
        EXPECT_FALSE (c->isEnabled());
    }
    EXPECT_EQ (mixLevel.getKnob().getMouseCursor(), juce::MouseCursor::NormalCursor);
    // The noise gate's title stays legible.
    EXPECT_EQ (noiseGate.getTitleLabel().getAlpha(), 1.0f);

    parent.setEnabled (true);
    EXPECT_EQ (mixLevel.getKnob().getAlpha(), 1.0f);
    EXPECT_EQ (mixLevel.getTitleLabel().getAlpha(), 1.0f);
    EXPECT_EQ (mixLevel.getValueLabel().getMouseCursor(), juce::MouseCursor::PointingHandCursor);
}

TEST_F (KnobPanels, KnobColumnLayout)
{
    // 218 x 237: knob rows 146, title 34, value 55.
    mixLevel.setBounds (0, 0, 218, 237);
    // The knob sits 12 pixels inside its 146-pixel row: 218 - 24 = 194 wide and 146 - 24 = 122
    // high. The 142-wide value label is centred at (218 - 142) / 2 = 38, with the frame over it.
    // Title and value fonts are 0.6 and 0.5 of their row heights.
    EXPECT_EQ (mixLevel.getKnob().getBounds(), juce::Rectangle<int> (12, 12, 194, 122));
    EXPECT_EQ (mixLevel.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 146, 218, 34));
    EXPECT_EQ (mixLevel.getValueLabel().getBounds(), juce::Rectangle<int> (38, 186, 142, 43));
    EXPECT_EQ (mixLevel.getValueFrame().getBounds(), mixLevel.getValueLabel().getBounds());
    EXPECT_FLOAT_EQ (mixLevel.getTitleLabel().getFont().getHeight(), 0.6f * 34);
    EXPECT_TRUE (mixLevel.getTitleLabel().getFont().isBold());
    EXPECT_FLOAT_EQ (mixLevel.getValueLabel().getFont().getHeight(), 0.5f * 43);
}
