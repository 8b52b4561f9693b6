#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The input level of the device manager's current device, next to the input device box.
class SimpleDeviceManagerInputLevelMeter : public juce::Component, private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager);
    ~SimpleDeviceManagerInputLevelMeter() override;

    void paint (juce::Graphics& g) override;

    float getLevel() const noexcept { return level; }

private:
    void timerCallback() override;

    juce::AudioDeviceManager& manager;
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevelGetter; // written by the audio thread
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};

} // namespace ambrel
