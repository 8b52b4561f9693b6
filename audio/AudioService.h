#pragma once

#include "audio/DeviceBlockFeeder.h"
#include "audio/JackConnectionKeeper.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// Everything between the sound card and the processor graph: the device manager, the feeder it
// calls on the audio thread, the player the feeder hands the blocks to, and the graph the player
// plays. This layer opens the device from the stored setup, keeps other programs' connections to
// its JACK ports across a reopening, and keeps only the graph's four input and output nodes.
class AudioService : public juce::ChangeListener
{
public:
    // Whether the constructor opens the device the settings name, or openStoredDevice does.
    enum class DeviceOpening
    {
        now,
        later
    };

    // Opens the device now, or leaves it to openStoredDevice, so that a caller can build what
    // does not need the device while the device is still being made (see DeviceScansAhead); the
    // audio thread runs once it is open. Message thread.
    explicit AudioService (DeviceOpening opening = DeviceOpening::now);
    ~AudioService() override;

    // Opens the device the settings name and the default MIDI input, once. Message thread.
    virtual void openStoredDevice();

    // From the device manager: new input and output nodes sized to the device.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Owned by the caller.
    virtual std::unique_ptr<juce::Component> createDeviceSelector();

    juce::AudioDeviceManager& getDeviceManager();
    juce::AudioProcessorGraph& getGraph() noexcept { return graph; }
    // Whether the last device block went out as silence without the graph (see DeviceBlockFeeder).
    bool isGraphResting() const noexcept { return feeder.isResting(); }

protected:
    bool isDeviceOpened() const noexcept { return deviceOpened; }
    void initialiseAudio();
    void addDeviceTypes();
    void loadDeviceSetup();
    void saveDeviceSetup();
    void createIONodes();

    using NodePtr = juce::AudioProcessorGraph::Node::Ptr;

    juce::AudioProcessorGraph graph;
    NodePtr audioInputNode, audioOutputNode, midiInputNode, midiOutputNode; // guarded by lock

    // Guards the graph's structure; message thread only. Taken before any processor lock.
    juce::CriticalSection lock;

    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    ambrel::DeviceBlockFeeder feeder { deviceManager, player };

private:
    void deviceStarted (juce::AudioIODevice& device);
    void deviceStopping (juce::AudioIODevice& device);

    juce::String midiInputIdentifier; // the default MIDI input we enabled, if any
    bool deviceOpened = false;
    ambrel::JackConnectionKeeper jackConnections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioService)
};
