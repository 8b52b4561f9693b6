// The audio device page: device types, layout and its own height, and how the audio service
// makes it.
#include "settings_ui/ZephyneAudioDeviceSelector.h"
#include "settings_ui/AudioDeviceSettingsPanel.h"
#include "settings_ui/DeviceSelectorFactory.h"
#include "settings_ui/NoneItemText.h"

#include "audio/ZephyneAudioService.h"

#include "tests/support/ComboBoxItems.h"
#include "tests/support/FakeDeviceManager.h"
#include "tests/support/JackTestSupport.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

using ambrel::ZephyneAudioDeviceSelector;
using testsupport::channelBits;
using testsupport::FakeAudioDeviceType;
using testsupport::FakeDeviceManager;
using testsupport::FakeDeviceSpec;

// Found by the test framework beside the record's type.
[[maybe_unused]] static void PrintTo (const AudioRouting& r, std::ostream* out)
{
    *out << "{" << r.voice << ", " << r.bgmLeft << ", " << r.bgmRight << ", " << r.bgmInputAsStereo << "}";
}

namespace
{
FakeDeviceSpec device (const juce::String& name)
{
    FakeDeviceSpec spec;
    spec.name = name;
    spec.inputs = { "In 1", "In 2" };
    spec.outputs = { "Out 1", "Out 2" };
    return spec;
}

// Every child has a size of zero or more, and sits where its parent can hold it.
void expectSaneBounds (const juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        EXPECT_GE (child->getWidth(), 0) << child->getName();
        EXPECT_GE (child->getHeight(), 0) << child->getName();
        expectSaneBounds (*child);
    }
}
} // namespace

TEST (ZephyneAudioDeviceSelector, OneDeviceTypeLayout)
{
    FakeDeviceManager devices ({ device ("Card") });
    ASSERT_EQ (devices.open ("Card", channelBits ({ 0, 1 })), "");
    AudioRouting routing { 0, 1, -1, 0 };
    ZephyneAudioDeviceSelector page (devices.manager, &routing);
    page.setSize (654, 496);

    EXPECT_EQ (page.getDeviceTypeBox(), nullptr);
    EXPECT_EQ (page.getTitle().getText(), TRANS ("SettingUI_AudioDevice"));
    EXPECT_EQ (page.getTitle().getBounds(), juce::Rectangle<int> (0, 0, 654, 48));
    EXPECT_FLOAT_EQ (page.getTitle().getFont().getHeight(), 0.6f * 48.0f);
    EXPECT_TRUE (page.getTitle().getFont().isBold());

    // Right below the title, across the whole page; the routing below it in the right column.
    auto* settings = page.getSettingsPanel();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getBounds().getTopLeft(), juce::Point<int> (0, 54));
    EXPECT_EQ (settings->getWidth(), 654);
    auto& routingPanel = page.getRoutingPanel();
    EXPECT_EQ (routingPanel.getBounds(), juce::Rectangle<int> (229, settings->getBottom() + 6, 392, 150));

    // As high as the controls need, whatever it was given.
    EXPECT_EQ (page.getHeight(), routingPanel.getBottom() + 6 + 24);

    // A stereo background grows the routing, and the page with it.
    const auto monoHeight = page.getHeight();
    routing.bgmInputAsStereo = 1;
    page.refreshControls();
    EXPECT_EQ (routingPanel.getHeight(), 200);
    EXPECT_EQ (page.getHeight(), monoHeight + 50);
}

TEST (ZephyneAudioDeviceSelector, SeveralDeviceTypes)
{
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (std::vector { device ("Card") }, "Fake A"));
    manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (std::vector { device ("Other") }, "Fake B"));
    manager.setCurrentAudioDeviceType ("Fake A", true);
    AudioRouting routing;
    ZephyneAudioDeviceSelector page (manager, &routing);
    page.setSize (654, 496);

    auto* types = page.getDeviceTypeBox();
    ASSERT_NE (types, nullptr);
    ASSERT_EQ (types->getNumItems(), 2);
    EXPECT_EQ (types->getItemText (0), "Fake A");
    EXPECT_EQ (types->getItemId (0), 1);
    EXPECT_EQ (types->getItemText (1), "Fake B");
    EXPECT_EQ (types->getItemId (1), 2);
    EXPECT_EQ (types->getText(), "Fake A");
    EXPECT_EQ (types->getBounds(), juce::Rectangle<int> (229, 54, 392, 24));
    EXPECT_EQ (page.getSettingsPanel()->getY(), 54 + 24 + 18);

    types->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "Fake B");
    // A settings panel for the other type's devices.
    auto& panel = dynamic_cast<ambrel::AudioDeviceSettingsPanel&> (*page.getSettingsPanel());
    EXPECT_EQ (panel.getOutputDeviceBox()->getItemText (0), "Other");
    EXPECT_EQ (panel.getOutputDeviceBox()->getText(), "Other");
}

// Each device type names its own channels: the routing boxes show the record's positions on the
// device of the type chosen (or nothing without one), and the record survives the way there and
// back instead of being looked up by names the other type does not have.
TEST (ZephyneAudioDeviceSelector, AnotherDeviceTypeShowsTheRoutingOnItsOwnChannels)
{
    auto card = device ("Card");
    card.inputs = { "In 1", "In 2", "In 3", "In 4" };
    auto other = device ("Other");
    other.inputs = { "Mic", "Line L", "Line R" };
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (std::vector { card }, "Fake A"));
    manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (std::vector { other }, "Fake B"));
    manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> {}, "Fake C"));
    manager.setCurrentAudioDeviceType ("Fake A", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = "Card";
    setup.inputChannels = channelBits ({ 0, 1, 2, 3 });
    setup.useDefaultInputChannels = false;
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");

    AudioRouting routing { 0, 2, 3, 1 };
    ZephyneAudioDeviceSelector page (manager, &routing);
    auto& panel = page.getRoutingPanel();
    auto boxes = [&panel]
    {
        return panel.getVoiceBox().getText() + " | " + panel.getBGMLeftBox().getText() + " | "
               + panel.getBGMRightBox().getText();
    };
    const auto none = ambrel::getNoneItemText();

    struct Step
    {
        const char* type;
        juce::String shown;
    };
    const Step steps[] = {
        { "Fake A", "In 1 | In 3 | In 4" },
        { "Fake B", "Mic | Line R | " + none }, // as many inputs as there were, up to its three
        { "Fake C", none + " | " + none + " | " + none },
        { "Fake A", "In 1 | In 3 | In 4" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.type);
        testsupport::chooseItem (*page.getDeviceTypeBox(), step.type);
        page.refreshControls();
        EXPECT_EQ (manager.getCurrentAudioDeviceType(), step.type);
        EXPECT_EQ (boxes(), step.shown);
        EXPECT_EQ (routing, (AudioRouting { 0, 2, 3, 1 }));
    }
}

TEST (ZephyneAudioDeviceSelector, ZeroAndTinySizes)
{
    FakeDeviceManager devices ({ device ("Card") });
    ASSERT_EQ (devices.open ("Card", channelBits ({ 0, 1 })), "");
    AudioRouting routing { 0, 1, 0, 1 };
    ZephyneAudioDeviceSelector page (devices.manager, &routing);

    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (7, 3) })
    {
        SCOPED_TRACE (size.toString());
        page.setSize (size.x, size.y);
        EXPECT_EQ (page.getWidth(), size.x);
        EXPECT_GT (page.getHeight(), 0); // as high as its controls need, whatever it was given
        expectSaneBounds (page);
        auto image = page.createComponentSnapshot (page.getLocalBounds());
        EXPECT_TRUE (image.isNull() || image.getWidth() == size.x);
    }
}

TEST (ZephyneAudioDeviceSelector, TheAudioServiceMakesItOnceInstalled)
{
    testsupport::ScopedHome home;
    testsupport::NoJackServer noJack;
    ambrel::ZephyneAudioService service;
    ambrel::installDeviceSelectorFactory (service);

    auto page = service.createDeviceSelector();
    auto* selector = dynamic_cast<ZephyneAudioDeviceSelector*> (page.get());
    ASSERT_NE (selector, nullptr);

    // It edits the service's own record: a toggle of the stereo background lands there.
    const auto stereo = service.getRouting().bgmInputAsStereo;
    selector->getRoutingPanel().getStereoToggle().triggerClick();
    testsupport::pump (50);
    EXPECT_EQ (service.getRouting().bgmInputAsStereo, stereo != 0 ? 0 : 1);
}
