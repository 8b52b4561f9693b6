#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace ambrel
{

// The device types an audio service would make, each scanning for its devices on a worker thread
// from the moment this is made (ScannedAheadDeviceType), for the audio service made while it
// lives: start-up makes it first, before the typeface, the settings and the window, and the
// service takes the types, so that its device manager finds the scan done, or nearly. Types no
// service took go with it. Message thread only.
class DeviceScansAhead
{
public:
    DeviceScansAhead();
    ~DeviceScansAhead();

    // The types, for the first to ask while one lives; none otherwise.
    static juce::OwnedArray<juce::AudioIODeviceType> take();

private:
    juce::OwnedArray<juce::AudioIODeviceType> types;

    JUCE_DECLARE_NON_COPYABLE (DeviceScansAhead)
};

} // namespace ambrel
