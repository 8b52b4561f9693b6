#include "ui/VoiceModelComponent.h"

#include "tests/support/StandInUIHost.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using ambrel::VoiceModelComponent;

namespace
{
class VoiceModelSelector : public testing::Test
{
protected:
    // Declared first, so it is built before the host and the selector and destroyed after them;
    // the components never outlive the look-and-feel.
    testsupport::ScopedSkinLookAndFeel skin;
    testsupport::StandInUIHost host;
    VoiceModelComponent selector;
    // gtest builds a new fixture for each test, so this count starts at 0 in every test.
    int callbacks = 0;

    void SetUp() override
    {
        host.setSize (400, 100);
        host.addAndMakeVisible (selector);
        // The 34-pixel height drives the font heights checked below: 0.5 x 34 = 17 for the combo's
        // text and 0.9 x 34 = 30.6 for the overlay.
        selector.setBounds (0, 0, 276, 34);
        selector.onTargetChanged = [this] { ++callbacks; };
    }

    // The combo box's own text label, whose font the look-and-feel sets.
    const juce::Label& comboText()
    {
        for (auto* child : selector.comboBox.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        // Throwing instead of returning keeps the function from handing back a reference to
        // nothing; the test fails if there is no label.
        throw std::runtime_error ("combo box without a label");
    }
};
}

TEST_F (VoiceModelSelector, TextOverTheComboSwitchesItsOwnTextOff)
{
    selector.comboBox.addItem ("First", 1);
    selector.comboBox.addItem ("Second", 2);
    // Id 2 is selected before update() to show that update() keeps the combo box's own selection.
    selector.comboBox.setSelectedId (2, juce::dontSendNotification);

    selector.update ("Aurelia", juce::dontSendNotification);
    EXPECT_EQ (selector.comboBox.getComponentID(), "ZPHStyle_VoiceModelComboBox_HideLabel");
    EXPECT_EQ (selector.getOverlayLabel().getText(), "Aurelia");
    EXPECT_EQ (selector.getSelectedId(), 2);
    // A 0.1-pixel font keeps the combo's own text invisible under the overlay.
    EXPECT_FLOAT_EQ (comboText().getFont().getHeight(), 0.1f);

    selector.comboBox.setSelectedId (0, juce::dontSendNotification);
    selector.update ({}, juce::dontSendNotification);
    EXPECT_EQ (selector.comboBox.getComponentID(), "ZPHStyle_VoiceModelComboBox_ShowLabel");
    EXPECT_TRUE (selector.getOverlayLabel().getText().isEmpty());
    EXPECT_EQ (selector.getSelectedId(), 0);
    EXPECT_FLOAT_EQ (comboText().getFont().getHeight(), 17.0f); // max (16, 0.5 x 34)
    // Every update() here used dontSendNotification, so the callback must not have run.
    EXPECT_EQ (callbacks, 0);
}

TEST_F (VoiceModelSelector, EmptyTextsInTheUILanguage)
{
    for (const auto* language : testsupport::pictureLanguages)
    {
        testsupport::ScopedUILanguage scoped (language);
        selector.update ({}, juce::dontSendNotification);
        EXPECT_EQ (selector.comboBox.getTextWhenNothingSelected(), TRANS ("VoiceModel_NoTargetSelection"));
        EXPECT_EQ (selector.comboBox.getTextWhenNoChoicesAvailable(), TRANS ("VoiceModel_NoTarget"));
        // Fails when TRANS falls back to the bare key, so every picture language must translate
        // it.
        EXPECT_NE (selector.comboBox.getTextWhenNoChoicesAvailable(), "VoiceModel_NoTarget");
    }
}

TEST_F (VoiceModelSelector, EveryNotifyingUpdateCallsBackAtOnce)
{
    // Even the asynchronous type expects one callback with no message loop run, so update() must
    // call back at once for any sending type.
    const std::pair<juce::NotificationType, int> cases[] = {
        { juce::dontSendNotification, 0 },
        { juce::sendNotification, 1 },
        { juce::sendNotificationSync, 1 },
        { juce::sendNotificationAsync, 1 },
    };
    for (auto [notification, expected] : cases)
    {
        callbacks = 0;
        selector.update ("Target", notification);
        EXPECT_EQ (callbacks, expected) << (int) notification;
    }
}

TEST_F (VoiceModelSelector, LabelCoversTheLeftPartAndLetsClicksThrough)
{
    selector.update ("Aurelia", juce::dontSendNotification);
    // The overlay spans 234 of the 276 pixels, leaving the right 42 pixels of the combo box
    // uncovered.
    EXPECT_EQ (selector.getOverlayLabel().getBounds(), juce::Rectangle<int> (0, 0, 234, 34));
    EXPECT_FLOAT_EQ (selector.getOverlayLabel().getFont().getHeight(), 0.9f * 34);

    // The combo box's own text label forwards its clicks to the combo box.
    for (auto point : { juce::Point<int> (10, 17), juce::Point<int> (200, 17), juce::Point<int> (260, 17) })
    {
        // x = 10 and 200 lie under the overlay and x = 260 lies right of it; every point must
        // resolve to the combo box or one of its children, never to the overlay label.
        auto* hit = selector.getComponentAt (point);
        EXPECT_TRUE (hit == &selector.comboBox || selector.comboBox.isParentOf (hit)) << point.toString();
    }
}
