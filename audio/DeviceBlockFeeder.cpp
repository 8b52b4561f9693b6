#include "audio/DeviceBlockFeeder.h"

#include "audio/SilentBlock.h"

#include <algorithm>
#include <cmath>

namespace ambrel
{

namespace
{
// How soon a new block size is followed; until then blocks go on in prepared-size pieces. Seldom
// enough not to wake an idle program often.
constexpr int sizeCheckMs = 500;

// Silence in and out for this long lets the player rest: longer than the ducking's release
// (some 47000 samples at any rate), the engine's and the reverb's own rests and the meters' window.
constexpr double restAfterSeconds = 2.0;
constexpr std::int64_t restAfterAtLeast = 65536;

bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

DeviceBlockFeeder::DeviceBlockFeeder (juce::AudioDeviceManager& manager, juce::AudioIODeviceCallback& playerToFeed)
    : deviceManager (manager)
    , player (playerToFeed)
{
    startTimer (sizeCheckMs);
}

DeviceBlockFeeder::~DeviceBlockFeeder() { stopTimer(); }

void DeviceBlockFeeder::sanitise (const float* in, float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = in[i];
        out[i] = std::isfinite (x) ? std::clamp (x, -1.0f, 1.0f) : 0.0f;
    }
}

void DeviceBlockFeeder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                          float* const* outputChannelData, int numOutputChannels,
                                                          int numSamples,
                                                          const juce::AudioIODeviceCallbackContext& context)
{
    const auto prepared = preparedBlockSize;
    if (numSamples != prepared)
        otherSizeSeen.store (true, std::memory_order_relaxed);

    const auto ins = std::min (numInputChannels, (int) inputPointers.size());
    const auto outs = prepared > 0 ? std::min (numOutputChannels, (int) outputPointers.size()) : 0;

    // Channels the player was not prepared for stay silent.
    for (int c = outs; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            std::fill_n (outputChannelData[c], numSamples, 0.0f);

    if (prepared <= 0)
        return;

    bool silentIn = true;
    for (int c = 0; c < numInputChannels && silentIn; ++c)
        silentIn = inputChannelData[c] == nullptr || isAllZero (inputChannelData[c], numSamples);
    const auto requests = wakeRequests.load (std::memory_order_acquire);
    if (! silentIn || requests != wakeRequestsSeen || awake.load (std::memory_order_relaxed))
        quietSamples = 0;
    wakeRequestsSeen = requests;

    if (quietSamples >= restAfterSamples)
    {
        for (int c = 0; c < outs; ++c)
            if (outputChannelData[c] != nullptr)
                std::fill_n (outputChannelData[c], numSamples, 0.0f);
        resting.store (true, std::memory_order_relaxed);
        return;
    }
    resting.store (false, std::memory_order_relaxed);

    for (int start = 0; start < numSamples; start += prepared)
    {
        const auto n = std::min (prepared, numSamples - start);

        for (int c = 0; c < ins; ++c)
        {
            auto* in = inputs.getWritePointer (c);
            if (inputChannelData[c] != nullptr)
                sanitise (inputChannelData[c] + start, in, n);
            else
                std::fill_n (in, n, 0.0f);
        }
        for (int c = 0; c < outs; ++c)
            outputPointers[(size_t) c] = outputChannelData[c] + start;

        // The device's time stamp describes the first piece only.
        player.audioDeviceIOCallbackWithContext (inputPointers.data(), ins, outputPointers.data(), outs, n,
                                                 start == 0 ? context : juce::AudioIODeviceCallbackContext {});
    }

    bool silentOut = silentIn;
    for (int c = 0; c < outs && silentOut; ++c)
        silentOut = outputChannelData[c] == nullptr || isAllZero (outputChannelData[c], numSamples);
    quietSamples = silentOut ? quietSamples + numSamples : 0;
}

void DeviceBlockFeeder::wake() noexcept { wakeRequests.fetch_add (1, std::memory_order_release); }

void DeviceBlockFeeder::keepAwake (bool stayAwake) noexcept
{
    awake.store (stayAwake, std::memory_order_relaxed);
    wake();
}

void DeviceBlockFeeder::audioDeviceAboutToStart (juce::AudioIODevice* newDevice)
{
    preparedBlockSize = std::max (0, newDevice->getCurrentBufferSizeSamples());
    const auto numInputs = newDevice->getActiveInputChannels().countNumberOfSetBits();
    const auto numOutputs = newDevice->getActiveOutputChannels().countNumberOfSetBits();

    inputs.setSize (std::max (1, numInputs), std::max (1, preparedBlockSize));
    inputs.clear();
    inputPointers.assign ((size_t) numInputs, nullptr);
    for (int c = 0; c < numInputs; ++c)
        inputPointers[(size_t) c] = inputs.getReadPointer (c);
    outputPointers.assign ((size_t) numOutputs, nullptr);
    otherSizeSeen.store (false);
    quietSamples = 0;
    restAfterSamples = std::max (restAfterAtLeast,
                                 (std::int64_t) std::ceil (restAfterSeconds * newDevice->getCurrentSampleRate()));
    resting.store (false);
    device.store (newDevice);

    player.audioDeviceAboutToStart (newDevice);

    if (! preparingAgain && onDeviceStarted && onMessageThread())
        onDeviceStarted (*newDevice);
}

void DeviceBlockFeeder::audioDeviceStopped()
{
    // A device that stops itself (a JACK server going away) may do so from its own thread.
    if (auto* stopping = device.load();
        stopping != nullptr && ! preparingAgain && onDeviceStopping && onMessageThread())
        onDeviceStopping (*stopping);

    player.audioDeviceStopped();
    device.store (nullptr);
    preparedBlockSize = 0;
}

void DeviceBlockFeeder::audioDeviceError (const juce::String& message) { player.audioDeviceError (message); }

void DeviceBlockFeeder::timerCallback() { followBlockSize(); }

void DeviceBlockFeeder::followBlockSize()
{
    if (! otherSizeSeen.exchange (false))
        return;

    // Devices that pass an odd block now and then but keep their size are only cut into pieces.
    auto* current = deviceManager.getCurrentAudioDevice();
    if (current == nullptr || current != device.load() || current->getCurrentBufferSizeSamples() == preparedBlockSize)
        return;

    // Taken off the device manager and put back: the player stops and starts again on the same
    // device, which now reports its new size, while the device plays silence in between.
    const juce::ScopedValueSetter<bool> again (preparingAgain, true);
    deviceManager.removeAudioCallback (this);
    deviceManager.addAudioCallback (this);
}

} // namespace ambrel
