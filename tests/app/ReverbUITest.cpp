/*
 * Tests for the reverb panel against a live audio service. The fixture builds the service, a
 * parent component and the panel, then sizes and refreshes the panel. The tests check the program
 * list and first-start values, and that choosing a program sets its picture and room parameters.
 * They also check that a refresh after the processor graph is rebuilt shows the carried program
 * and level and drives the new processor. The remaining tests check that the ring's size follows
 * the knob and that typed entries above 100 are clamped.
 */
#include "ui/ReverbUI.h"

#include "audio/ReverbProcessor.h"
#include "audio/ZephyneAudioService.h"

#include "tests/support/PanelTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using testsupport::parameterOf;

namespace
{
class ReverbPanel : public testing::Test
{
protected:
    testsupport::ScopedHome home;
    testsupport::ScopedSkinLookAndFeel skin;
    ambrel::ZephyneAudioService audioService;
    juce::Component parent;
    // Declared after audioService, which it takes by reference, so the service is built before the
    // panel and destroyed after it.
    ambrel::ReverbUI panel { audioService };

    void SetUp() override
    {
        parent.setSize (600, 300);
        parent.addAndMakeVisible (panel);
        // RingFollowsTheLevel derives its ring box from this 436 x 237 size; changing it breaks
        // that test's numbers.
        panel.setBounds (0, 0, 436, 237);
        panel.refresh();
    }

    // Looks the processor up on each call, so after rebuildGraph it reads the new processor, not
    // the replaced one.
    float value (int index) { return parameterOf (audioService, ProcessorType::Reverb, index).getValue(); }
    ReverbProcessor& reverb()
    {
        return testsupport::processorOf<ReverbProcessor> (audioService, ProcessorType::Reverb);
    }

    // The graph rebuilt as on a device announcement: new processors with the carried values.
    void rebuildGraph()
    {
        audioService.getDeviceManager().closeAudioDevice();
        audioService.getGraph().setPlayConfigDetails (2, 2, 48000, 256);
        // Calls the service's change callback as the device manager would, with the device closed
        // and the play configuration set first.
        audioService.changeListenerCallback (&audioService.getDeviceManager());
    }
};
} // namespace

TEST_F (ReverbPanel, ListsTheProgramsAndShowsTheFirstStartValues)
{
    auto& list = panel.getSpaceTypeDropDown();
    ASSERT_EQ (list.getNumItems(), 6);
    const char* names[] = { "ROOM S", "ROOM M", "HALL S", "HALL M", "HALL L", "PLATE" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (list.getItemText (i), names[i]);

    // First start: "ROOM M" at 10 %.
    EXPECT_EQ (list.getText(), "ROOM M");
    EXPECT_EQ (panel.getValueLabel().getText(), "10%");
}

TEST_F (ReverbPanel, ChoosingAProgramSetsPictureAndRoom)
{
    const float wet = value (1);
    // A synchronous notification runs the panel's change handler before the checks below.
    panel.getSpaceTypeDropDown().setSelectedItemIndex (4, juce::sendNotificationSync); // HALL L

    EXPECT_EQ (panel.getSpacePicture().getImage(), panel.getProgramPicture (4));
    EXPECT_EQ (reverb().getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (value (2), 0.95f);
    EXPECT_FLOAT_EQ (value (3), 0.3f);
    EXPECT_FLOAT_EQ (value (4), 1.0f);
    // Choosing a program must leave the wet level, parameter 1, untouched.
    EXPECT_EQ (value (1), wet);
}

TEST_F (ReverbPanel, RefreshAfterARebuildShowsTheRestoredProgramAndLevel)
{
    reverb().setCurrentProgram (3);
    parameterOf (audioService, ProcessorType::Reverb, 1).setValue (0.3f);
    auto* before = &reverb();
    rebuildGraph();
    // Confirms the processor was really replaced, so the refresh below is checked against a new
    // instance.
    ASSERT_NE (&reverb(), before);

    panel.refresh();
    EXPECT_EQ (panel.getSpaceTypeDropDown().getText(), "HALL M");
    EXPECT_EQ (panel.getKnob().getValue(), 30.0);
    EXPECT_EQ (panel.getValueLabel().getText(), "30%");

    // The knob drives the new processor.
    panel.getKnob().setValue (55.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value (1), 0.55f);
}

TEST_F (ReverbPanel, ShowsThePictureOfEveryRestoredProgram)
{
    // Restored as after a restart (a new panel) and as after a graph rebuild (a refresh), in an
    // order that passes every program, the first one again last.
    for (int program : { 4, 0, 5, 2, 1, 3, 0 })
    {
        SCOPED_TRACE (program);
        reverb().setCurrentProgram (program);
        rebuildGraph();

        ambrel::ReverbUI restarted (audioService);
        parent.addAndMakeVisible (restarted);
        restarted.setBounds (panel.getBounds());
        restarted.refresh();
        EXPECT_EQ (restarted.getSpacePicture().getImage(), restarted.getProgramPicture (program));

        // Taken before the refresh so the test can show that refreshing keeps the picture in
        // place.
        const auto placed = panel.getSpacePicture().getBounds();
        panel.refresh();
        EXPECT_EQ (panel.getSpacePicture().getImage(), panel.getProgramPicture (program));
        EXPECT_EQ (panel.getSpacePicture().getBounds(), placed);
    }
}

TEST_F (ReverbPanel, RingFollowsTheLevel)
{
    // 436 x 237: the left half's picture takes 111 rows, the ring's box the next 68.
    const juce::Rectangle<float> box (0.0f, 111.0f, 218.0f, 68.0f);
    struct Case
    {
        double level;
        float share;
    };
    // The share grows linearly from 0.45 at level 0 to 1.0 at 100: at 50, 0.45 + 0.55 × 0.5 =
    // 0.725, so the ring is 158.05 × 49.3 around the box centre.
    for (const auto c : { Case { 0.0, 0.45f }, Case { 50.0, 0.725f }, Case { 100.0, 1.0f } })
    {
        SCOPED_TRACE (c.level);
        panel.getKnob().setValue (c.level, juce::sendNotificationSync);
        const auto area = panel.getRingArea();
        EXPECT_NEAR (area.getWidth(), c.share * box.getWidth(), 0.01f);
        EXPECT_NEAR (area.getHeight(), c.share * box.getHeight(), 0.01f);
        EXPECT_EQ (area.getCentre(), box.getCentre());
    }
}

TEST_F (ReverbPanel, EntryOfTwoHundredFiftySetsFullWetLevel)
{
    // 250 is above the range, so it is clamped to 100 %, which sets the wet level to 1.0.
    testsupport::typeInto (panel.getValueLabel(), "250");
    EXPECT_EQ (value (1), 1.0f);
    EXPECT_EQ (panel.getValueLabel().getText(), "100%");
}
