#pragma once

#include "settings_ui/ChannelSelectorListBox.h"
#include "settings_ui/DeviceSelectorSetup.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{

// The device-level controls of the audio device page for one device type: output device with
// its Test button, output channels, input device with a level meter, input channels, sample
// rate, buffer size, and the driver's Control Panel and Reset buttons when the device has a
// control panel. Controls are made when first needed and kept while their condition holds.
// Message thread only.
class AudioDeviceSettingsPanel : public juce::Component, private juce::ChangeListener
{
public:
    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const DeviceSelectorSetup& setup);
    ~AudioDeviceSettingsPanel() override;

    // Every control from the device manager's state; also on each of its announcements.
    void refreshControls();

    // A user's choice of device, rate or buffer size to the device manager; a failure to open
    // shows in an alert.
    void applyDeviceSetup (bool outputChanged, bool inputChanged, bool rateChanged, bool bufferChanged);

    // Lays out within the enclosing device page and sets the panel's own height; does nothing
    // outside one.
    void resized() override;

    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceBox.get(); }
    juce::ComboBox* getInputDeviceBox() const noexcept { return inputDeviceBox.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeBox.get(); }
    juce::TextButton* getTestButton() const noexcept { return testButton.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return controlPanelButton.get(); }
    juce::TextButton* getResetButton() const noexcept { return resetButton.get(); }
    ChannelSelectorListBox* getInputChannelList() const noexcept { return inputChannelList.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChannelList.get(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateOutputDeviceBox();
    void updateInputDeviceBox();
    void updateControlPanelButton();
    void updateResetButton();
    void updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list, std::unique_ptr<juce::Label>& label,
                            ChannelSelectorListBox::Kind kind, juce::AudioIODevice& device);
    // The rate or buffer-size box, made on first use, else emptied and without its handler.
    juce::ComboBox& emptyFormatBox (std::unique_ptr<juce::ComboBox>& box, std::unique_ptr<juce::Label>& label,
                                    const juce::String& key);
    void updateSampleRateBox (juce::AudioIODevice& device);
    void updateBufferSizeBox (juce::AudioIODevice& device);

    void fillDeviceBox (juce::ComboBox& box, bool inputs);
    void showCurrentDevice (juce::ComboBox* box, bool input);
    void showDeviceControlPanel();
    void resetDevice();

    juce::Label& attachLabel (std::unique_ptr<juce::Label>& label, const juce::String& key, juce::Component& owner);
    int getLowestY() const;

    juce::AudioIODeviceType& type;
    const DeviceSelectorSetup setup;

    std::unique_ptr<juce::ComboBox> outputDeviceBox, inputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
        inputChannelLabel, outputChannelLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<juce::Component> inputLevelMeter;
    std::unique_ptr<juce::TextButton> controlPanelButton, resetButton;
    std::unique_ptr<ChannelSelectorListBox> inputChannelList, outputChannelList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};

} // namespace ambrel
