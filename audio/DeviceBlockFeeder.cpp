#include "audio/DeviceBlockFeeder.h"

#include "audio/SilentBlock.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// Long enough that a full-scale tone steps little more than it does on its own, short enough to
// keep the silence around a new block size short.
constexpr double fadeSeconds = 0.005;
// How long the message thread waits for the fade-out, which takes a period or two: long enough
// for an audio thread a busy machine holds up, after which a device that stopped calling is not
// waited for.
constexpr double fadeWaitPeriods = 4.0;
constexpr double fadeWaitAtLeastMs = 250.0;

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
        out[i] = std::isnormal (x) ? std::clamp (x, -1.0f, 1.0f) : 0.0f;
    }
}

void DeviceBlockFeeder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                          float* const* outputChannelData, int numOutputChannels,
                                                          int numSamples,
                                                          const juce::AudioIODeviceCallbackContext& context)
{
    const ScopedFloatMode floatMode;

    // Faded out for a preparation on the message thread: silence, touching nothing of the
    // player's or of this feeder's own until the preparation lets go.
    const auto fadingOut = fadeOutRequested.load (std::memory_order_acquire);
    if (fadingOut && fadedOut.load (std::memory_order_acquire))
    {
        for (int c = 0; c < numOutputChannels; ++c)
            if (outputChannelData[c] != nullptr)
                std::fill_n (outputChannelData[c], numSamples, 0.0f);
        return;
    }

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
        if (fadingOut)
            fadedOut.store (true, std::memory_order_release); // last: the preparation may begin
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

    const auto silenced = fade (fadingOut, outputChannelData, outs, numSamples);

    bool silentOut = silentIn;
    for (int c = 0; c < outs && silentOut; ++c)
        silentOut = outputChannelData[c] == nullptr || isAllZero (outputChannelData[c], numSamples);
    quietSamples = silentOut ? quietSamples + numSamples : 0;

    if (silenced)
        fadedOut.store (true, std::memory_order_release); // last: the preparation may begin
}

bool DeviceBlockFeeder::fade (bool fadingOut, float* const* outputs, int numOutputs, int numSamples) noexcept
{
    const auto ramp = [&] (auto gainAt)
    {
        for (int c = 0; c < numOutputs; ++c)
            if (auto* out = outputs[c])
                for (int i = 0; i < numSamples; ++i)
                    out[i] *= gainAt (i);
    };

    if (fadingOut)
    {
        // Over whole blocks, so that the last one ends silent and the next can be the first after
        // the preparation.
        if (fadeOutLength == 0)
            fadeOutLength = (fadeSamples + numSamples - 1) / numSamples * numSamples;
        const auto done = fadeOutDone;
        const auto length = (float) fadeOutLength;
        ramp ([&] (int i) { return std::max (0.0f, 1.0f - (float) (done + i + 1) / length); });
        fadeOutDone += numSamples;
        return fadeOutDone >= fadeOutLength;
    }

    if (fadeInDone < fadeSamples)
    {
        const auto done = fadeInDone;
        const auto length = (float) fadeSamples;
        ramp ([&] (int i) { return std::min (1.0f, (float) (done + i) / length); });
        fadeInDone = std::min (fadeSamples, fadeInDone + numSamples);
    }
    return false;
}

void DeviceBlockFeeder::wake() noexcept { wakeRequests.fetch_add (1, std::memory_order_release); }

void DeviceBlockFeeder::keepAwake (bool stayAwake) noexcept
{
    awake.store (stayAwake, std::memory_order_relaxed);
    wake();
}

void DeviceBlockFeeder::prepare (juce::AudioIODevice& newDevice, bool fadeIn)
{
    preparedBlockSize = std::max (0, newDevice.getCurrentBufferSizeSamples());
    const auto numInputs = newDevice.getActiveInputChannels().countNumberOfSetBits();
    const auto numOutputs = newDevice.getActiveOutputChannels().countNumberOfSetBits();
    const auto rate = newDevice.getCurrentSampleRate();

    inputs.setSize (std::max (1, numInputs), std::max (1, preparedBlockSize));
    inputs.clear();
    inputPointers.assign ((size_t) numInputs, nullptr);
    for (int c = 0; c < numInputs; ++c)
        inputPointers[(size_t) c] = inputs.getReadPointer (c);
    outputPointers.assign ((size_t) numOutputs, nullptr);
    otherSizeSeen.store (false);
    quietSamples = 0;
    restAfterSamples = std::max (restAfterAtLeast, (std::int64_t) std::ceil (restAfterSeconds * rate));
    resting.store (false);
    fadeSamples = std::max (1, (int) std::ceil (fadeSeconds * rate));
    fadeOutLength = fadeOutDone = 0;
    fadeInDone = fadeIn ? 0 : fadeSamples;
    device.store (&newDevice);
}

void DeviceBlockFeeder::audioDeviceAboutToStart (juce::AudioIODevice* newDevice)
{
    // A device starts from silence: nothing to fade in.
    prepare (*newDevice, false);
    fadeOutRequested.store (false);
    fadedOut.store (false);
    player.audioDeviceAboutToStart (newDevice);

    if (onDeviceStarted && onMessageThread())
        onDeviceStarted (*newDevice);
}

void DeviceBlockFeeder::audioDeviceStopped()
{
    // A device that stops itself (a JACK server going away) may do so from its own thread.
    if (auto* stopping = device.load(); stopping != nullptr && onDeviceStopping && onMessageThread())
        onDeviceStopping (*stopping);

    player.audioDeviceStopped();
    device.store (nullptr);
    preparedBlockSize = 0;
}

void DeviceBlockFeeder::audioDeviceError (const juce::String& message) { player.audioDeviceError (message); }

bool DeviceBlockFeeder::fadeOut (double sampleRate, int blockSize)
{
    // The audio thread reads fadedOut only while the request stands.
    fadedOut.store (false, std::memory_order_relaxed);
    fadeOutRequested.store (true, std::memory_order_release);
    const auto limitMs = fadeWaitAtLeastMs + fadeWaitPeriods * 1000.0 * blockSize / std::max (1.0, sampleRate);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (! fadedOut.load (std::memory_order_acquire))
    {
        if (juce::Time::getMillisecondCounterHiRes() - start >= limitMs)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

void DeviceBlockFeeder::timerCallback() { followBlockSize(); }

void DeviceBlockFeeder::followBlockSize()
{
    if (! otherSizeSeen.exchange (false))
        return;

    // Devices that pass an odd block now and then but keep their size are only cut into pieces.
    auto* current = deviceManager.getCurrentAudioDevice();
    if (current == nullptr || current != device.load() || current->getCurrentBufferSizeSamples() == preparedBlockSize)
        return;

    const auto rate = current->getCurrentSampleRate();
    const auto newSize = current->getCurrentBufferSizeSamples();
    if (onBlockSizeChanging)
        onBlockSizeChanging (rate, newSize);

    // The feeder stays the device's callback and its blocks go out silent while the player is
    // prepared again, so the device never waits for the preparation. A device that stopped
    // calling before the fade ended is kept out by its callback lock instead.
    const auto faded = fadeOut (rate, newSize);
    std::optional<juce::ScopedLock> late;
    if (! faded)
        late.emplace (deviceManager.getAudioCallbackLock());

    player.audioDeviceStopped();
    prepare (*current, true);
    player.audioDeviceAboutToStart (current);
    fadeOutRequested.store (false, std::memory_order_release); // the audio thread goes on
}

} // namespace ambrel
