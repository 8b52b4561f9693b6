#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace ambrel
{

// What the device page hands to its device settings panel and channel lists: the device manager
// and how many channels each direction may have active. Channels are always listed one by one,
// never as stereo pairs.
struct DeviceSelectorSetup
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
};

} // namespace ambrel
