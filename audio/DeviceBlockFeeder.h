#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace ambrel
{

// Stands between the device and the player it feeds. JACK's device passes blocks of a new size
// when the server's period changes, without restarting its callback, and the player copies every
// block into buffers it sized when the device started. So each device block is handed on in
// pieces no longer than the size the player was prepared for, and once the device reports
// another size the player is prepared again for it, on the message thread. The sound fades out
// (over whole device blocks, at least 5 ms) before that preparation and in (5 ms) after it, so
// the gap is silence between two fades rather than two cuts. On the way in every input sample is
// made finite and kept within full scale, so nothing the device delivers can push the graph out
// of range.
//
// The whole graph runs in ScopedFloatMode: denormals are flushed to zero and read as zero, so
// filters and envelopes decaying towards silence never reach the range where every operation
// costs many times more.
//
// Once every input has been silent and the player has given back silence for a while (two
// seconds, and at least 65536 samples, which outlasts every release in the graph), the player
// rests: blocks of silence go out as zeros without it, so an idle program does not run its whole
// graph on nothing 190 times a second. The first block with any input sample that is not zero
// goes to the player again whole. A change the player must see while it rests (a parameter, a
// model handed over, a rewiring) wakes it, and it runs until it has given silence for as long
// again; while kept awake (a recording, which must get every block) it never rests.
class DeviceBlockFeeder : public juce::AudioIODeviceCallback, private juce::Timer
{
public:
    DeviceBlockFeeder (juce::AudioDeviceManager& deviceManager, juce::AudioIODeviceCallback& player);
    ~DeviceBlockFeeder() override;

    // Set for the span of every device block, around everything the player does.
    using ScopedFloatMode = juce::ScopedNoDenormals;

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
    // device now reports another size. A timer calls it every 500 ms. The sound has faded out
    // when the preparation starts; a device that has stopped calling is waited for no longer
    // than a quarter of a second and a few of its periods.
    void followBlockSize();

    // Called on the message thread before the player is prepared again for another block size
    // (the device's sample rate, the new size), while the sound still goes on: whatever can be
    // made ready for the new size without stopping the audio shortens the silence.
    std::function<void (double, int)> onBlockSizeChanging;

    // Called on the message thread when the device starts, and when it is about to stop (the
    // device is still open then), but not around a preparation for another block size.
    std::function<void (juce::AudioIODevice&)> onDeviceStarted;
    std::function<void (juce::AudioIODevice&)> onDeviceStopping;

    // Non-finite and subnormal samples become 0, others are clamped to -1 .. 1.
    static void sanitise (const float* in, float* out, int numSamples) noexcept;

    // Any thread: the player runs again from the next block.
    void wake() noexcept;
    // Any thread: while kept awake the player gets every block.
    void keepAwake (bool awake) noexcept;
    // Whether the last block went out without the player.
    bool isResting() const noexcept { return resting.load (std::memory_order_relaxed); }

private:
    void timerCallback() override;
    // Sizes this feeder's buffers for the device and starts its state afresh.
    void prepare (juce::AudioIODevice& newDevice, bool fadeIn);
    // Message thread: asks for the fade-out and waits for the audio thread to finish it; false
    // when it did not within the time a device that still calls needs.
    bool fadeOut (double sampleRate, int blockSize);
    // Audio thread: the ramp on the outputs of a block the player filled; true when a fade-out
    // has reached silence.
    bool fade (bool fadingOut, float* const* outputs, int numOutputs, int numSamples) noexcept;

    juce::AudioDeviceManager& deviceManager;
    juce::AudioIODeviceCallback& player;

    // Sized when the device starts; the audio thread only reads and fills them.
    juce::AudioBuffer<float> inputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    int preparedBlockSize = 0;

    std::atomic<juce::AudioIODevice*> device { nullptr }; // the started one

    // Set on the audio thread when a block of another size than prepared arrived.
    std::atomic<bool> otherSizeSeen { false };

    // Resting: samples in a row of silence in and out, and how many make a rest (audio thread,
    // set at the start); wake requests counted by any thread, the last one the audio thread saw.
    std::int64_t quietSamples = 0;
    std::int64_t restAfterSamples = 0;
    std::atomic<std::uint32_t> wakeRequests { 0 };
    std::uint32_t wakeRequestsSeen = 0;
    std::atomic<bool> awake { false };
    std::atomic<bool> resting { false };

    // Around a preparation for another block size. The message thread asks for the fade-out; the
    // audio thread fades over fadeOutLength samples and says when it is silent, after which its
    // blocks go out silent without touching the player or the members above until the request
    // is withdrawn; after the preparation it fades in over fadeSamples. Lengths and progress are
    // the audio thread's, set by prepare.
    std::atomic<bool> fadeOutRequested { false };
    std::atomic<bool> fadedOut { false };
    int fadeSamples = 1;
    int fadeOutLength = 0, fadeOutDone = 0;
    int fadeInDone = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceBlockFeeder)
};

} // namespace ambrel
