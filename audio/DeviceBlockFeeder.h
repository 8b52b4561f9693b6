#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <vector>

namespace ambrel
{

// Stands between the device and the player it feeds. JACK's device passes blocks of a new size
// when the server's period changes, without restarting its callback, and the player copies every
// block into buffers it sized when the device started. So each device block is handed on in
// pieces no longer than the size the player was prepared for, and once the device reports
// another size the player is prepared again for it, on the message thread. On the way in every
// input sample is made finite and kept within full scale, so nothing the device delivers can
// push the graph out of range.
class DeviceBlockFeeder : public juce::AudioIODeviceCallback, private juce::Timer
{
public:
    DeviceBlockFeeder (juce::AudioDeviceManager& deviceManager, juce::AudioIODeviceCallback& player);
    ~DeviceBlockFeeder() override;

    // Audio thread.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    // From the device manager, while no block is being fed.
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& message) override;

    // The longest piece the player gets; 0 while stopped.
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    // Message thread: prepares the player again when blocks of another size arrived and the
    // device now reports another size. A timer calls it every 100 ms.
    void followBlockSize();

    // Called on the message thread when the device starts, and when it is about to stop (the
    // device is still open then), but not around a preparation for another block size.
    std::function<void (juce::AudioIODevice&)> onDeviceStarted;
    std::function<void (juce::AudioIODevice&)> onDeviceStopping;

    // Non-finite samples become 0, finite ones are clamped to -1 .. 1.
    static void sanitise (const float* in, float* out, int numSamples) noexcept;

private:
    void timerCallback() override;

    juce::AudioDeviceManager& deviceManager;
    juce::AudioIODeviceCallback& player;

    // Sized when the device starts; the audio thread only reads and fills them.
    juce::AudioBuffer<float> inputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    int preparedBlockSize = 0;

    std::atomic<juce::AudioIODevice*> device { nullptr }; // the started one
    bool preparingAgain = false;                          // message thread

    // Set on the audio thread when a block of another size than prepared arrived.
    std::atomic<bool> otherSizeSeen { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceBlockFeeder)
};

} // namespace ambrel
