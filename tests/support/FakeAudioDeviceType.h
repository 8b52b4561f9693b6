#pragma once
// A device type of the test's own, with devices whose channels, rates, buffer sizes and control
// panel the test chooses. Devices open and start without an audio thread.

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>
#include <vector>

namespace testsupport
{

struct FakeDeviceSpec
{
    juce::String name;
    juce::StringArray inputs, outputs; // channel names
    // open keeps this many channels past the named ones: with 2 names and 2 unnamed, requested
    // bits 0 to 3 stay active.
    int unnamedInputs = 0;             // channels beyond the names that still open
    // open falls back to the first rate when the requested one is absent. An empty list makes that
    // fallback 0, since juce::Array returns a default value out of range.
    juce::Array<double> rates { 44100.0, 48000.0 };
    juce::Array<int> bufferSizes { 256, 480, 512 };
    bool hasControlPanel = false;
    bool controlPanelChangesSettings = true;
    // Channel names at each rate, where the device offers fewer inputs at some rates.
    std::vector<std::pair<double, juce::StringArray>> inputsAtRate;
};

class FakeAudioDeviceType;

class FakeAudioDevice : public juce::AudioIODevice
{
public:
    // The device's name is the output name when there is one, otherwise the input name.
    FakeAudioDevice (FakeAudioDeviceType& owner, const FakeDeviceSpec& spec, const juce::String& inputName,
                     const juce::String& outputName, const juce::String& typeName)
        : juce::AudioIODevice (outputName.isNotEmpty() ? outputName : inputName, typeName)
        , inputName (inputName)
        , outputName (outputName)
        , owner (owner)
        , spec (spec)
    {
    }
    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override
    {
        return outputName.isEmpty() ? juce::StringArray() : spec.outputs;
    }
    juce::StringArray getInputChannelNames() override
    {
        if (inputName.isEmpty())
            return {};
        // Rates are compared exactly, and the first matching entry wins. Before open, currentRate
        // is 0, so the plain input list applies.
        for (const auto& [rate, names] : spec.inputsAtRate)
            if (rate == currentRate)
                return names;
        return spec.inputs;
    }
    juce::Array<double> getAvailableSampleRates() override { return spec.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    int getDefaultBufferSize() override { return spec.bufferSizes[0]; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override
    {
        // For example, asking for 96000 with rates {44100, 48000} opens at 44100. The rate is set
        // before the channel masking below, so inputsAtRate already applies to it.
        currentRate = spec.rates.contains (sampleRate) ? sampleRate : spec.rates[0];
        currentBufferSize = spec.bufferSizes.contains (bufferSizeSamples) ? bufferSizeSamples : spec.bufferSizes[0];
        activeInputs = inputChannels;
        // This clears every bit from the channel count up to bit 256. With 2 names and no unnamed
        // inputs, a request for bits 0 to 4 leaves bits 0 and 1.
        activeInputs.setRange (getInputChannelNames().size() + spec.unnamedInputs, 256, false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (getOutputChannelNames().size(), 256, false);
        isOpenNow = true;
        return {};
    }
    void close() override
    {
        // Stopping first gives any running callback its audioDeviceStopped before the device
        // reports closed.
        stop();
        isOpenNow = false;
    }
    bool isOpen() override { return isOpenNow; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // audioDeviceAboutToStart is sent only to a callback that is not already the current one,
        // so starting twice with the same callback announces it once.
        if (newCallback != nullptr && newCallback != callback)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }
    void stop() override
    {
        // The pointer is cleared before the old callback is told, so isPlaying is already false
        // inside audioDeviceStopped and a second stop does nothing.
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBufferSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return spec.hasControlPanel; }
    bool showControlPanel() override;

    // As JACK's device does when other programs connect its ports: restarts itself with other
    // active inputs and announces a device list change.
    void changeActiveInputsOnItsOwn (const juce::BigInteger& inputs);

    // As JACK's device does when the server's period changes: reports the new size and goes on
    // calling its callback, with blocks of that size, without restarting it.
    void changeBufferSizeOnItsOwn (int size) { currentBufferSize = size; }

    // One block through the callback, as the device's audio thread would run it: the inputs'
    // channels are the active inputs, the outputs' the active outputs, of the inputs' length.
    // Outputs the callback leaves alone are silent. False when nothing is started.
    bool process (const juce::AudioBuffer<float>& inputs, juce::AudioBuffer<float>& outputs)
    {
        // This keeps the output channel count and takes the inputs' length, reusing the buffer's
        // memory where possible.
        outputs.setSize (outputs.getNumChannels(), inputs.getNumSamples(), false, false, true);
        outputs.clear();
        if (callback == nullptr)
            return false;
        callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), inputs.getNumChannels(),
                                                    outputs.getArrayOfWritePointers(), outputs.getNumChannels(),
                                                    inputs.getNumSamples(), {});
        return true;
    }

    const juce::String inputName, outputName;

private:
    FakeAudioDeviceType& owner;
    FakeDeviceSpec spec;
    double currentRate = 0.0;
    int currentBufferSize = 0;
    juce::BigInteger activeInputs, activeOutputs;
    bool isOpenNow = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (std::vector<FakeDeviceSpec> devices, const juce::String& typeName = "Fake",
                                  bool separateInputsAndOutputs = true)
        : juce::AudioIODeviceType (typeName)
        , specs (std::move (devices))
        , separate (separateInputsAndOutputs)
    {
    }

    void scanForDevices() override { ++scans; }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;
        for (const auto& spec : specs)
            if (! (wantInputNames ? spec.inputs : spec.outputs).isEmpty() || ! separate)
                names.add (spec.name);
        return names;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    // Gives the position in that direction's list, or -1 for a device of another type or a name
    // absent from the list, such as an empty inputName.
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* d = dynamic_cast<FakeAudioDevice*> (device))
            return getDeviceNames (asInput).indexOf (asInput ? d->inputName : d->outputName);
        return -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return separate; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override
    {
        // Whichever spec comes first and matches either name supplies the rates, buffer sizes and
        // panel flags. The spec named inputDeviceName supplies the inputs, and the one named
        // outputDeviceName supplies the outputs. Unknown names give nullptr.
        for (const auto& spec : specs)
            if (spec.name == outputDeviceName || spec.name == inputDeviceName)
            {
                ++devicesCreated;
                auto combined = spec;
                for (const auto& other : specs)
                {
                    if (other.name == inputDeviceName)
                    {
                        combined.inputs = other.inputs;
                        combined.unnamedInputs = other.unnamedInputs;
                        combined.inputsAtRate = other.inputsAtRate;
                    }
                    if (other.name == outputDeviceName)
                        combined.outputs = other.outputs;
                }
                return new FakeAudioDevice (*this, combined, inputDeviceName, outputDeviceName, getTypeName());
            }
        return nullptr;
    }

    void announceDeviceChange() { callDeviceChangeListeners(); }

    // Tests read these counters: scans, devices built, and control panels shown by any device of
    // this type.
    int scans = 0;
    int devicesCreated = 0;
    int controlPanelsShown = 0;

private:
    std::vector<FakeDeviceSpec> specs;
    bool separate;
};

inline bool FakeAudioDevice::showControlPanel()
{
    // The returned flag tells the caller whether showing the panel changed the settings.
    ++owner.controlPanelsShown;
    return spec.controlPanelChangesSettings;
}

inline void FakeAudioDevice::changeActiveInputsOnItsOwn (const juce::BigInteger& inputs)
{
    // After stop the callback pointer is null, so start sends audioDeviceAboutToStart again, as a
    // real restart would. The new inputs are not masked the way open masks them.
    auto* running = callback;
    stop();
    activeInputs = inputs;
    start (running);
    owner.announceDeviceChange();
}

} // namespace testsupport
