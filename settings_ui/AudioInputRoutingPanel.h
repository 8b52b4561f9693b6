#pragma once

#include "audio/AudioRouting.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>

namespace ambrel
{

// The end of the audio device page: which active input channel carries the voice and which the
// background (AUX), and whether the background is stereo. Edits the audio service's routing
// record in place and restarts the device, whose announcement makes the service wire the graph
// anew. Channels show by their device names and are stored as positions among the active inputs.
// Message thread only.
class AudioInputRoutingPanel : public juce::Component
{
public:
    AudioInputRoutingPanel (juce::AudioDeviceManager& deviceManager, AudioRouting* routing);
    ~AudioInputRoutingPanel() override;

    // Refills the boxes when the device setup changed, and keeps the record on the channels that
    // were chosen before. Never writes the record without a device.
    void refreshChannelChoices();

    // Shows the record in the boxes and the toggle.
    void showRouting();

    // The user's choice: the boxes and the toggle into the record, then a device restart.
    void applyRouting();

    void rebuildChannelMaps (juce::AudioIODevice& device);

    // Fixed pixels; sets the panel's own height (150, or 200 with a stereo background).
    void resized() override;

    juce::ComboBox& getVoiceBox() noexcept { return voiceBox; }
    juce::ComboBox& getBGMLeftBox() noexcept { return bgmLeftBox; }
    juce::ComboBox& getBGMRightBox() noexcept { return bgmRightBox; }
    juce::ToggleButton& getStereoToggle() noexcept { return stereoToggle; }
    juce::Label& getBGMLeftLabel() noexcept { return bgmLeftLabel; }

private:
    struct Row
    {
        juce::ComboBox& box;
        int AudioRouting::*field;
    };
    std::array<Row, 3> rows();

    void refill (juce::ComboBox& box, bool withChannels);
    int positionOfName (const juce::String& name) const; // -1 when no active channel has it
    void restartDevice();

    juce::AudioDeviceManager* deviceManager;
    AudioRouting* routing;

    juce::String lastDeviceType;
    juce::AudioDeviceManager::AudioDeviceSetup lastDeviceSetup;
    juce::BigInteger lastActiveInputs;
    bool filledWithChannels = false; // the boxes have listed a device's channels

    std::map<juce::String, int> inputNameToChannel;
    std::map<int, juce::String> channelToInputName;
    std::map<int, int> channelToPosition;
    std::map<int, int> positionToChannel;

    juce::ComboBox voiceBox { "Voice Input" };
    juce::ComboBox bgmLeftBox { "BGM Left Input" };
    juce::ComboBox bgmRightBox { "BGM Right Input" };
    juce::Label voiceLabel, bgmLeftLabel, bgmRightLabel;
    juce::ToggleButton stereoToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioInputRoutingPanel)
};

} // namespace ambrel
