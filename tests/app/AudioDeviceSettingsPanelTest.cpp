// The device settings panel and its channel lists on fake devices, inside the device page that
// gives them their row height.
#include "settings_ui/AudioDeviceSettingsPanel.h"
#include "settings_ui/NoneItemText.h"
#include "settings_ui/ZephyneAudioDeviceSelector.h"

#include "tests/support/ComboBoxItems.h"
#include "tests/support/FakeDeviceManager.h"
#include "tests/support/JackTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using ambrel::AudioDeviceSettingsPanel;
using ambrel::ChannelSelectorListBox;
using testsupport::channelBits;
using testsupport::comboItems;
using testsupport::FakeDeviceManager;
using testsupport::FakeDeviceSpec;

namespace
{
// Names the channels "In 1".."In n" and "Out 1".."Out n". For example, device ("Mic", 1, 0) has
// one input, "In 1", and no outputs.
FakeDeviceSpec device (const juce::String& name, int inputs = 4, int outputs = 2)
{
    FakeDeviceSpec spec;
    spec.name = name;
    for (int i = 1; i <= inputs; ++i)
        spec.inputs.add ("In " + juce::String (i));
    for (int i = 1; i <= outputs; ++i)
        spec.outputs.add ("Out " + juce::String (i));
    return spec;
}

// The text of the label attached to a control.
juce::String labelOf (const juce::Component& control)
{
    // Looks through the control's siblings for a Label attached to it, and returns an empty String
    // when there is none. The control must have a parent.
    for (auto* child : control.getParentComponent()->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child);
            label != nullptr && label->getAttachedComponent() == &control)
            return label->getText();
    return {};
}

// Members are destroyed in reverse order, so the page goes before the routing and the device
// manager it was given.
struct DevicePage
{
    FakeDeviceManager devices;
    AudioRouting routing;
    std::unique_ptr<ambrel::ZephyneAudioDeviceSelector> page;

    // Passing false makes the fake offer combined devices, which gives the panel a single device
    // box.
    explicit DevicePage (std::vector<FakeDeviceSpec> specs, bool separateInputsAndOutputs = true)
        : devices (std::move (specs), separateInputsAndOutputs)
    {
    }

    AudioDeviceSettingsPanel& build()
    {
        // Built after a device has been opened, so the panel starts out showing that device.
        page = std::make_unique<ambrel::ZephyneAudioDeviceSelector> (devices.manager, &routing);
        // 654 by 496 is the device page's share of the default window, so the panel is tested at
        // the row height it really gets.
        page->setSize (654, 496);
        return panel();
    }

    // A reference dynamic_cast throws std::bad_cast if the settings panel is of another type.
    AudioDeviceSettingsPanel& panel() { return dynamic_cast<AudioDeviceSettingsPanel&> (*page->getSettingsPanel()); }

    // Called after each change, before its effects on the device or the panel are checked.
    void settle() { testsupport::pump (30); }
};
} // namespace

TEST (AudioDeviceSettingsPanel, ListsRatesAndBufferSizesWithTheirUnits)
{
    auto spec = device ("Card");
    spec.rates = { 44100.0, 48000.0 };
    spec.bufferSizes = { 256, 480 };
    DevicePage p ({ spec });
    // open returns an empty string on success. Here input 0 and outputs 0 and 1 are active, at
    // 48000 Hz with 480-sample buffers.
    ASSERT_EQ (p.devices.open ("Card", channelBits ({ 0 }), channelBits ({ 0, 1 }), 48000.0, 480), "");
    auto& panel = p.build();

    // Each item reads "text=id", and the id equals the rate or buffer size itself.
    EXPECT_EQ (comboItems (*panel.getSampleRateBox()),
               (std::vector<juce::String> { "44100 Hz=44100", "48000 Hz=48000" }));
    EXPECT_EQ (panel.getSampleRateBox()->getSelectedId(), 48000);
    EXPECT_EQ (comboItems (*panel.getBufferSizeBox()),
               (std::vector<juce::String> { "256 samples (5.3 ms)=256", "480 samples (10.0 ms)=480" }));
    EXPECT_EQ (panel.getBufferSizeBox()->getSelectedId(), 480);

    // The user's choice of rate goes to the device, and the durations follow it.
    panel.getSampleRateBox()->setSelectedId (44100, juce::sendNotificationSync);
    p.settle();
    EXPECT_EQ (p.devices.manager.getAudioDeviceSetup().sampleRate, 44100.0);
    // At the new rate, 480 / 44100 is 10.88 ms, shown rounded as 10.9.
    EXPECT_EQ (panel.getBufferSizeBox()->getText(), "480 samples (10.9 ms)");
    EXPECT_EQ (labelOf (*panel.getSampleRateBox()), TRANS ("AudioDevice_SampleRate"));
    EXPECT_EQ (labelOf (*panel.getBufferSizeBox()), TRANS ("AudioDevice_BufferSize"));
}

TEST (AudioDeviceSettingsPanel, ChannelFlipRules)
{
    struct Case
    {
        const char* what;
        juce::BigInteger channels;
        int flipped, minimum, maximum;
        juce::BigInteger expected;
    };
    // Last case: {0, 1} with minimum and maximum both 2. Clicking 3 is a click at the maximum
    // above the first active channel, so channel 0 goes and 3 comes on, giving {1, 3}.
    const Case cases[] = {
        { "an active channel goes off", channelBits ({ 0, 2 }), 2, 0, 3, channelBits ({ 0 }) },
        { "not below the minimum", channelBits ({ 0, 1 }), 1, 2, 2, channelBits ({ 0, 1 }) },
        { "an inactive one comes on below the maximum", channelBits ({ 0 }), 3, 0, 3, channelBits ({ 0, 3 }) },
        { "at the maximum, clicked above the first active: the first goes", channelBits ({ 0, 1, 2 }), 3, 0, 3,
          channelBits ({ 1, 2, 3 }) },
        { "at the maximum, clicked below it: the highest goes", channelBits ({ 1, 2, 3 }), 0, 0, 3,
          channelBits ({ 0, 1, 2 }) },
        { "two outputs exactly: a click moves the pair", channelBits ({ 0, 1 }), 3, 2, 2, channelBits ({ 1, 3 }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto channels = c.channels;
        // flipBit changes the set in place. It keeps the number of active channels between minimum
        // and maximum by refusing a click or by dropping another channel.
        ChannelSelectorListBox::flipBit (channels, c.flipped, c.minimum, c.maximum);
        EXPECT_EQ (channels, c.expected);
    }
}

TEST (AudioDeviceSettingsPanel, ChannelListsFollowTheLimits)
{
    DevicePage p ({ device ("Stereo", 4, 2), device ("Surround", 4, 4) });
    ASSERT_EQ (p.devices.open ("Stereo", channelBits ({ 0, 1, 2 })), "");
    auto& panel = p.build();

    // Exactly the two outputs the graph needs: nothing to choose.
    EXPECT_EQ (panel.getOutputChannelList(), nullptr);
    auto* inputs = panel.getInputChannelList();
    ASSERT_NE (inputs, nullptr);
    EXPECT_EQ (inputs->getItems(), (juce::StringArray { "In 1", "In 2", "In 3", "In 4" }));
    EXPECT_EQ (labelOf (*inputs), TRANS ("AudioDevice_ActiveInputChannels"));

    // A fourth input ticked above the first active one replaces it.
    inputs->flipEnablement (3);
    p.settle();
    EXPECT_EQ (p.devices.manager.getAudioDeviceSetup().inputChannels, channelBits ({ 1, 2, 3 }));

    ASSERT_EQ (p.devices.open ("Surround", channelBits ({ 0 }), channelBits ({ 0, 1 })), "");
    p.settle();
    auto* outputs = panel.getOutputChannelList();
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (labelOf (*outputs), TRANS ("AudioDevice_ActiveOutputChannels"));
    outputs->flipEnablement (1); // would leave one output: refused
    p.settle();
    EXPECT_EQ (p.devices.manager.getAudioDeviceSetup().outputChannels, channelBits ({ 0, 1 }));
    // At the two-output maximum, channel 2 lies above the first active channel 0, so channel 0
    // goes and the pair becomes {1, 2}.
    outputs->flipEnablement (2);
    p.settle();
    EXPECT_EQ (p.devices.manager.getAudioDeviceSetup().outputChannels, channelBits ({ 1, 2 }));
}

TEST (AudioDeviceSettingsPanel, DeviceBoxesEndWithTheNoneItem)
{
    auto inputOnly = device ("Mic", 1, 0);
    DevicePage p ({ device ("Card"), inputOnly });
    ASSERT_EQ (p.devices.open ("Card", channelBits ({ 0 })), "");
    auto& panel = p.build();

    const auto none = ambrel::getNoneItemText();
    // Devices get ids from 1 in list order, and the none item comes last with id -1. The
    // input-only Mic appears only in the input box.
    EXPECT_EQ (comboItems (*panel.getOutputDeviceBox()), (std::vector<juce::String> { "Card=1", none + "=-1" }));
    EXPECT_EQ (comboItems (*panel.getInputDeviceBox()),
               (std::vector<juce::String> { "Card=1", "Mic=2", none + "=-1" }));
    EXPECT_EQ (labelOf (*panel.getOutputDeviceBox()), TRANS ("AudioDevice_Output"));
    EXPECT_EQ (labelOf (*panel.getInputDeviceBox()), TRANS ("AudioDevice_Input"));
    EXPECT_TRUE (panel.getTestButton()->isEnabled());

    // No output device: the input carries on alone and the Test button has nothing to play on.
    panel.getOutputDeviceBox()->setSelectedId (-1, juce::sendNotificationSync);
    p.settle();
    EXPECT_EQ (p.devices.manager.getAudioDeviceSetup().outputDeviceName, "");
    ASSERT_NE (p.devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (panel.getTestButton()->isEnabled());

    // No input device either: the device closes, and with it the channel and format controls.
    panel.getInputDeviceBox()->setSelectedId (-1, juce::sendNotificationSync);
    p.settle();
    EXPECT_EQ (p.devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel.getInputChannelList(), nullptr);
    EXPECT_EQ (panel.getSampleRateBox(), nullptr);
    EXPECT_EQ (panel.getBufferSizeBox(), nullptr);
    // With the device closed, both boxes show the none item.
    EXPECT_EQ (panel.getOutputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel.getInputDeviceBox()->getSelectedId(), -1);
}

TEST (AudioDeviceSettingsPanel, CombinedDevicesHaveOneBox)
{
    DevicePage p ({ device ("Card") }, false);
    ASSERT_EQ (p.devices.open ("Card", channelBits ({ 0 })), "");
    auto& panel = p.build();

    // A combined device is chosen in one box, labelled as a device rather than as an output.
    EXPECT_EQ (labelOf (*panel.getOutputDeviceBox()), TRANS ("AudioDevice_Device"));
    EXPECT_EQ (panel.getInputDeviceBox(), nullptr);
}

TEST (AudioDeviceSettingsPanel, DriverControlPanel)
{
    auto withPanel = device ("Driver");
    withPanel.hasControlPanel = true;
    auto unchangedByPanel = withPanel;
    unchangedByPanel.name = "Quiet driver";
    unchangedByPanel.controlPanelChangesSettings = false;
    DevicePage p ({ device ("Card"), withPanel, unchangedByPanel });

    ASSERT_EQ (p.devices.open ("Card", channelBits ({ 0 })), "");
    auto& panel = p.build();
    // Card has no control panel, so neither button is built.
    EXPECT_EQ (panel.getControlPanelButton(), nullptr);
    EXPECT_EQ (panel.getResetButton(), nullptr);

    ASSERT_EQ (p.devices.open ("Driver", channelBits ({ 0 })), "");
    p.settle();
    auto* controlPanel = panel.getControlPanelButton();
    auto* reset = panel.getResetButton();
    ASSERT_NE (controlPanel, nullptr);
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (controlPanel->getButtonText(), TRANS ("AudioDevice_ControlPanel"));
    EXPECT_EQ (reset->getButtonText(), TRANS ("AudioDevice_Reset"));
    // The two buttons share one row, control panel first, below the buffer-size box.
    EXPECT_LT (controlPanel->getRight(), reset->getX());
    EXPECT_EQ (controlPanel->getY(), reset->getY());
    EXPECT_GT (controlPanel->getY(), panel.getBufferSizeBox()->getBottom());

    // A driver panel that changed something: the device is opened anew.
    auto created = p.devices.type->devicesCreated;
    controlPanel->triggerClick();
    p.settle();
    EXPECT_EQ (p.devices.type->controlPanelsShown, 1);
    EXPECT_EQ (p.devices.type->devicesCreated, created + 1);
    // The driver panel leaves no modal component behind once the click returns.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    created = p.devices.type->devicesCreated;
    panel.getResetButton()->triggerClick();
    p.settle();
    // Reset also opens the device anew.
    EXPECT_EQ (p.devices.type->devicesCreated, created + 1);

    ASSERT_EQ (p.devices.open ("Quiet driver", channelBits ({ 0 })), "");
    p.settle();
    created = p.devices.type->devicesCreated;
    panel.getControlPanelButton()->triggerClick();
    p.settle();
    EXPECT_EQ (p.devices.type->controlPanelsShown, 2);
    // This driver's panel was shown, but it reports no change, so the device is not reopened.
    EXPECT_EQ (p.devices.type->devicesCreated, created);
}
