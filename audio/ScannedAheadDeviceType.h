#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <future>
#include <memory>

namespace ambrel
{

// A device type whose first scan runs on a worker thread from the moment it is made, so that
// listing the devices (a client of the JACK server opened and closed, the ALSA cards probed)
// overlaps the rest of start-up; the device manager's scan then only waits for it. The device
// start-up will open can be made there too, once the scan is done (JACK's opens its own client and
// registers its ports as it is made); the device manager's first createDevice with the same names
// takes it. Every later scan, and everything else, is the wrapped type's own. Made and used on the
// message thread.
class ScannedAheadDeviceType : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    explicit ScannedAheadDeviceType (std::unique_ptr<juce::AudioIODeviceType> wrapped);
    ~ScannedAheadDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    // Makes the device with these names on the worker after the first scan, once per type.
    void createAhead (const juce::String& outputDeviceName, const juce::String& inputDeviceName);

private:
    // Waits for the device made ahead, so that the wrapped type is not scanned while it reads the
    // lists; returns it, or nothing when none was asked for.
    std::unique_ptr<juce::AudioIODevice> takeMadeAhead();

    void audioDeviceListChanged() override;

    std::unique_ptr<juce::AudioIODeviceType> type;
    std::shared_future<void> firstScan; // valid until the device manager's scan has waited for it
    std::future<std::unique_ptr<juce::AudioIODevice>> madeAhead;
    juce::String aheadOutputName, aheadInputName;

    JUCE_DECLARE_NON_COPYABLE (ScannedAheadDeviceType)
};

} // namespace ambrel
