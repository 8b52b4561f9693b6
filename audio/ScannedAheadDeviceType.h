#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <functional>
#include <memory>

namespace ambrel
{

// A device type whose first scan runs on a worker thread from the moment it is made, so that
// listing the devices (a client of the JACK server opened and closed, the ALSA cards probed)
// overlaps the rest of start-up; the device manager's scan then only waits for it. The device
// start-up will open can be made there too, once the scan is done (JACK's opens its own client and
// registers its ports as it is made); the device manager's first createDevice with the same names
// takes it. Every later scan, and everything else, is the wrapped type's own.
//
// The waits for the worker are bounded: a server that never answers would otherwise hold the
// program for ever. A worker that takes longer is given up, with a line on standard error, and
// keeps its type to itself; the type then lists no devices, and its next scan starts over with a
// fresh type from the maker on a worker of its own. Made and used on the message thread.
class ScannedAheadDeviceType : public juce::AudioIODeviceType
{
public:
    using TypeMaker = std::function<std::unique_ptr<juce::AudioIODeviceType>()>;

    // A JACK scan takes a twentieth of a second; far more, loaded and under the sanitizers.
    static constexpr std::chrono::milliseconds defaultPatience { 4000 };

    // Scans the first type at once; makeAnother makes one of the same kind after a worker was
    // given up (it may make none).
    ScannedAheadDeviceType (std::unique_ptr<juce::AudioIODeviceType> first, TypeMaker makeAnother,
                            std::chrono::milliseconds patience = defaultPatience);
    // Waits for the worker as every other wait does, at most the patience.
    ~ScannedAheadDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return separateInputsAndOutputs; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    // Makes the device with these names on the worker after the first scan, until the device
    // manager has scanned.
    void createAhead (const juce::String& outputDeviceName, const juce::String& inputDeviceName);

private:
    struct Worker;

    void startWorker (std::unique_ptr<juce::AudioIODeviceType> type);
    // Waits until the worker has scanned, or has done everything (the device made ahead too);
    // false, with the worker given up, when that takes longer than the patience.
    bool waitForWorker (bool everything);
    // The worker's type, once its first scan has been waited for; else none.
    juce::AudioIODeviceType* scannedType() const;

    const TypeMaker makeAnother;
    const std::chrono::milliseconds patience;
    const bool separateInputsAndOutputs;
    std::shared_ptr<Worker> worker; // none once given up, until the next scan
    bool firstScanTaken = false;

    JUCE_DECLARE_NON_COPYABLE (ScannedAheadDeviceType)
};

} // namespace ambrel
