#pragma once

#include "settings_ui/AudioInputRoutingPanel.h"

#include "audio/AudioRouting.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{

// The settings panel's audio device page: title, device type (when the system offers more than
// one), the device settings panel with the channel limits the signal graph needs (up to three
// inputs: voice and stereo background; exactly two outputs), and the input routing. Follows the
// device manager on each announcement and once a second. Message thread only.
class ZephyneAudioDeviceSelector : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    ZephyneAudioDeviceSelector (juce::AudioDeviceManager& deviceManager, AudioRouting* routing);
    ~ZephyneAudioDeviceSelector() override;

    // Brings every control in line with the device manager.
    void refreshControls();

    // The device type box's choice.
    void deviceTypeChanged();

    int getItemHeight() const noexcept { return itemHeight; }

    // Lays out and sets the page's own height to what its controls need.
    void resized() override;

    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeBox.get(); }
    juce::Component* getSettingsPanel() const noexcept { return settingsPanel.get(); }
    AudioInputRoutingPanel& getRoutingPanel() noexcept { return routingPanel; }
    juce::Label& getTitle() noexcept { return title; }

    static constexpr int minInputChannels = 0;
    static constexpr int maxInputChannels = 3;
    static constexpr int minOutputChannels = 2;
    static constexpr int maxOutputChannels = 2;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::AudioDeviceManager& deviceManager;
    juce::Label title;
    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<juce::Component> settingsPanel;
    AudioInputRoutingPanel routingPanel;
    juce::Label routingLabel;
    juce::String settingsPanelType;
    const int itemHeight = 24;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephyneAudioDeviceSelector)
};

} // namespace ambrel
