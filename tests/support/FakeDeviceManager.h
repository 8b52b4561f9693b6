#pragma once
// A device manager that knows only the fake device type, with helpers to open a fake device on
// chosen channels and to count how often a device was opened anew.

#include "tests/support/FakeAudioDeviceType.h"

#include <initializer_list>
#include <memory>

namespace testsupport
{

inline juce::BigInteger channelBits (std::initializer_list<int> channels)
{
    juce::BigInteger bits;
    for (auto c : channels)
        bits.setBit (c);
    return bits;
}

struct FakeDeviceManager
{
    juce::AudioDeviceManager manager;
    FakeAudioDeviceType* type = nullptr;

    explicit FakeDeviceManager (std::vector<FakeDeviceSpec> devices, bool separateInputsAndOutputs = true)
    {
        auto owned = std::make_unique<FakeAudioDeviceType> (std::move (devices), "Fake", separateInputsAndOutputs);
        type = owned.get();
        manager.addAudioDeviceType (std::move (owned));
        // Choosing the type opens its default device; tests start without one.
        manager.setCurrentAudioDeviceType ("Fake", true);
        manager.closeAudioDevice();
    }

    // Opens the named device for input and output on the given channels; the error text.
    juce::String open (const juce::String& name, const juce::BigInteger& inputs,
                       const juce::BigInteger& outputs = channelBits ({ 0, 1 }), double rate = 48000.0,
                       int bufferSize = 480)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = name;
        setup.outputDeviceName = name;
        setup.inputChannels = inputs;
        setup.outputChannels = outputs;
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        setup.sampleRate = rate;
        setup.bufferSize = bufferSize;
        return manager.setAudioDeviceSetup (setup, true);
    }

    juce::String setRate (double rate)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        return manager.setAudioDeviceSetup (setup, true);
    }

    juce::String setInputs (const juce::BigInteger& inputs)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputChannels = inputs;
        setup.useDefaultInputChannels = false;
        return manager.setAudioDeviceSetup (setup, true);
    }

    FakeAudioDevice* device() { return dynamic_cast<FakeAudioDevice*> (manager.getCurrentAudioDevice()); }
};

} // namespace testsupport
