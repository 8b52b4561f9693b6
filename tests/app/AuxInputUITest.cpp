/*
 * Checks the AUX input panel built on the audio service: how it splits its height between symbol,
 * title and device name, how it fades when disabled, and where its two texts come from. The
 * fixture puts the panel in a 400 by 400 parent, so disabling the parent reaches it, and tests
 * reach the labels and symbol by child index, which holds only while the panel adds them in that
 * order.
 */
#include "ui/AuxInputUI.h"
#include "ui/BackGroundUI.h"

#include "audio/ZephyneAudioService.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/ScopedHome.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using ambrel::AuxInputUI;

namespace
{
class AuxInputPanel : public testing::Test
{
protected:
    testsupport::ScopedHome home;
    testsupport::ScopedSkinLookAndFeel skin;
    ambrel::ZephyneAudioService audioService;
    juce::Component parent;
    // Declared after audioService, which is built first and which the panel takes in its
    // constructor.
    AuxInputUI panel { audioService };

    void SetUp() override
    {
        parent.setSize (400, 400);
        parent.addAndMakeVisible (panel);
    }

    // Children in the order they were added: title, device name, symbol.
    juce::Label& title() { return dynamic_cast<juce::Label&> (*panel.getChildComponent (0)); }
    juce::Label& device() { return dynamic_cast<juce::Label&> (*panel.getChildComponent (1)); }
    juce::Component& symbol() { return *panel.getChildComponent (2); }
};
}

TEST_F (AuxInputPanel, GoldenRatioLayout)
{
    struct Case
    {
        int width, height;
        int symbolHeight, titleHeight;
    };
    // Symbol (int)(0.618 x H); title (int)((int)(0.382 x H) x 0.382); the device name the rest.
    for (const auto c : { Case { 166, 100, 61, 14 }, Case { 166, 237, 146, 34 }, Case { 80, 3, 1, 0 } })
    {
        // At 166 x 237: 0.618 x 237 = 146.47 gives 146; 0.382 x 237 = 90.53 gives 90, and 90 x
        // 0.382 = 34.38 gives 34; the name gets the last 57. At height 3 the title is 0 high and
        // its font goes unchecked.
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        panel.setSize (c.width, c.height);

        EXPECT_EQ (title().getBounds(), juce::Rectangle<int> (0, c.symbolHeight, c.width, c.titleHeight));
        EXPECT_EQ (device().getBounds(), juce::Rectangle<int> (0, c.symbolHeight + c.titleHeight, c.width,
                                                               c.height - c.symbolHeight - c.titleHeight));
        EXPECT_FLOAT_EQ (device().getFont().getHeight(), juce::jmax (0.1f, 0.3f * (float) device().getHeight()));
        if (c.titleHeight > 0)
        {
            EXPECT_FLOAT_EQ (title().getFont().getHeight(), 0.6f * (float) c.titleHeight);
            EXPECT_TRUE (title().getFont().isBold());
        }

        // The symbol keeps its proportions and stays within the upper golden share.
        const auto s = symbol().getBoundsInParent();
        EXPECT_GE (s.getY(), 0);
        // One pixel of slack for rounding the square symbol into its share.
        EXPECT_LE (s.getBottom(), c.symbolHeight + 1);
        EXPECT_NEAR (s.getWidth(), s.getHeight(), 1);
    }
}

TEST_F (AuxInputPanel, DisabledPanelIsDrawnAtFifteenPercent)
{
    panel.setSize (166, 237);
    parent.setEnabled (false); // the main UI disables it with no routed background input
    for (auto* c : { &symbol(), static_cast<juce::Component*> (&title()), static_cast<juce::Component*> (&device()) })
        EXPECT_NEAR (c->getAlpha(), 0.15f, 0.005f); // kept as a byte

    parent.setEnabled (true);
    for (auto* c : { &symbol(), static_cast<juce::Component*> (&title()), static_cast<juce::Component*> (&device()) })
        EXPECT_EQ (c->getAlpha(), 1.0f);
}

TEST_F (AuxInputPanel, DeviceNameComesFromTheAudioService)
{
    audioService.getDeviceManager().closeAudioDevice();
    // Closing and clearing the setup leaves the service with no input device for every panel built
    // below.
    audioService.getDeviceManager().setAudioDeviceSetup ({}, false);

    for (const auto* language : testsupport::pictureLanguages)
    {
        testsupport::ScopedUILanguage scoped (language);
        // A new panel per language, so its title is translated in that language when built.
        AuxInputUI fresh (audioService);
        EXPECT_EQ (dynamic_cast<juce::Label&> (*fresh.getChildComponent (0)).getText(), TRANS ("MainUI_AUXInput"));

        // Without an input device the service's own text, the same in every language.
        fresh.updateInputName();
        EXPECT_EQ (dynamic_cast<juce::Label&> (*fresh.getChildComponent (1)).getText(), "No Input Device") << language;
    }
}
