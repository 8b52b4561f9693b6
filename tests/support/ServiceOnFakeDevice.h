#pragma once
// The audio service playing on a fake device of the test's own: each block the test hands the
// device goes the whole way a device's block goes (the service's device callback, the player,
// the graph) and comes back as what the speakers would get. No audio thread runs, so the test
// decides every block's size and content.

#include "audio/LevelMeterProcessor.h"
#include "audio/ZephyneAudioService.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/FakeDeviceManager.h"
#include "tests/support/JackTestSupport.h"
#include "tests/support/Waiting.h"

#include <memory>

namespace testsupport
{

// Four inputs (voice on the first, a stereo background on the third and fourth) and two outputs.
inline FakeDeviceSpec fourInTwoOutCard()
{
    FakeDeviceSpec spec;
    spec.name = "Card";
    spec.inputs = { "In 1", "In 2", "In 3", "In 4" };
    spec.outputs = { "Out L", "Out R" };
    spec.bufferSizes = { 256, 64, 480, 2048 };
    return spec;
}

class ServiceOnFakeDevice
{
public:
    // processorValues: a stored PROCESSORSETUP element the service starts from, as it does from
    // the settings file; none: the defaults.
    explicit ServiceOnFakeDevice (FakeDeviceSpec spec = fourInTwoOutCard(), const char* processorValues = nullptr)
        : storedRouting (processorValues)
    {
        auto owned = std::make_unique<FakeAudioDeviceType> (std::vector { spec }, "Fake");
        type = owned.get();
        manager().addAudioDeviceType (std::move (owned));
        manager().setCurrentAudioDeviceType ("Fake", true);
        service.onGraphRebuilt = [this] { ++rebuilds; };
    }

    ~ServiceOnFakeDevice() { service.onGraphRebuilt = nullptr; }

    juce::AudioDeviceManager& manager() { return service.getDeviceManager(); }
    FakeAudioDevice* device() { return dynamic_cast<FakeAudioDevice*> (manager().getCurrentAudioDevice()); }

    // Opens the card with every input and output at the rate and size, and waits for the graph
    // the service builds for it.
    ::testing::AssertionResult open (double rate = 48000.0, int bufferSize = 256)
    {
        auto setup = manager().getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = "Card";
        setup.inputChannels = channelBits ({ 0, 1, 2, 3 });
        setup.outputChannels = channelBits ({ 0, 1 });
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.sampleRate = rate;
        setup.bufferSize = bufferSize;
        const auto before = rebuilds;
        if (const auto error = manager().setAudioDeviceSetup (setup, true); error.isNotEmpty())
            return ::testing::AssertionFailure() << error;
        return pumpUntil ("the graph rebuilt for the card", [&] { return rebuilds > before; });
    }

    // A fresh graph on the same device: every processor starts from nothing.
    ::testing::AssertionResult reopen()
    {
        const auto before = rebuilds;
        manager().closeAudioDevice();
        manager().restartLastAudioDevice();
        return pumpUntil ("the graph rebuilt on reopening", [&] { return rebuilds > before; });
    }

    // One device block: inputs in, what the device's outputs got back.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& inputs)
    {
        juce::AudioBuffer<float> outputs (2, inputs.getNumSamples());
        if (auto* d = device())
            d->process (inputs, outputs);
        return outputs;
    }

    const ambrel::LevelMeterProcessor& outputMeter()
    {
        return dynamic_cast<ambrel::LevelMeterProcessor&> (
            *service.getProcessorNode (ProcessorType::OutputMeter)->getProcessor());
    }

private:
    // Before the service exists: it reads the routing and its processor values when it is made.
    struct StoredRouting
    {
        explicit StoredRouting (const char* processorValues)
        {
            using ambrel::PropertiesFileManager;
            auto* store = PropertiesFileManager::getInstance();
            store->clearSections();
            store->setSection (PropertiesFileManager::getSectionName (PropertiesFileManager::AudioRoutingSetup),
                               juce::parseXML (jackRoutingText()));
            if (processorValues != nullptr)
                store->setSection (
                    PropertiesFileManager::getSectionName (PropertiesFileManager::AudioProcessorParameters),
                    juce::parseXML (processorValues));
        }
    };

    NoJackServer noJack; // no JACK device opens on its own
    StoredRouting storedRouting;

public:
    ambrel::ZephyneAudioService service;
    FakeAudioDeviceType* type = nullptr;
    int rebuilds = 0;
};

} // namespace testsupport
