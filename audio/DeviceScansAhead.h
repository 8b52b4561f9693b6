#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace ambrel
{

// The device types an audio service would make, each scanning for its devices on a worker thread
// from the moment this is made (ScannedAheadDeviceType), for the audio service made while it
// lives: the application makes it as soon as it knows it will run (a display, no other instance),
// and the service takes the types, so that its device manager finds the scan done, or nearly.
// Types no service took go with it. Message thread only.
class DeviceScansAhead
{
public:
    DeviceScansAhead();
    ~DeviceScansAhead();

    // Starts making the device a stored device setup names (the device manager's state, as
    // createStateXml writes it) on its type's worker, for the device manager's first open; nothing
    // when no scans are under way.
    static void createStoredDeviceAhead (const juce::XmlElement& storedSetup);

    // The types, for the first to ask while one lives; none otherwise.
    static juce::OwnedArray<juce::AudioIODeviceType> take();

private:
    juce::OwnedArray<juce::AudioIODeviceType> types;

    JUCE_DECLARE_NON_COPYABLE (DeviceScansAhead)
};

} // namespace ambrel
