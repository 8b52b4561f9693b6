#include "audio/AudioService.h"

#include "audio/DeviceScansAhead.h"
#include "services/PropertiesFileManager.h"

#include "platform/StartupTrace.h"

#include <utility>

using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;
using ambrel::PropertiesFileManager;

namespace
{
constexpr int requestedInputChannels = 1;
constexpr int requestedOutputChannels = 2;
constexpr const char* jackTypeName = "JACK";

juce::String deviceSetupSection()
{
    return PropertiesFileManager::getSectionName (PropertiesFileManager::AudioDeviceSetup);
}
} // namespace

AudioService::AudioService (DeviceOpening opening)
{
    {
        const juce::ScopedLock sl (lock);
        initialiseAudio();
        createIONodes();
        player.setProcessor (&graph);
    }
    if (opening == DeviceOpening::now)
        AudioService::openStoredDevice();
}

AudioService::~AudioService()
{
    deviceManager.removeChangeListener (this);
    feeder.onDeviceStarted = nullptr;
    feeder.onDeviceStopping = nullptr;
    player.setProcessor (nullptr);
    saveDeviceSetup();
    deviceManager.removeAudioCallback (&feeder);

    if (midiInputIdentifier.isNotEmpty())
    {
        deviceManager.setMidiInputDeviceEnabled (midiInputIdentifier, false);
        deviceManager.removeMidiInputDeviceCallback (midiInputIdentifier, &player);
    }
}

void AudioService::initialiseAudio()
{
    addDeviceTypes();
    deviceManager.addChangeListener (this);
    feeder.onDeviceStarted = [this] (juce::AudioIODevice& device) { deviceStarted (device); };
    feeder.onDeviceStopping = [this] (juce::AudioIODevice& device) { deviceStopping (device); };
    deviceManager.addAudioCallback (&feeder);
}

void AudioService::openStoredDevice()
{
    const juce::ScopedLock sl (lock);
    if (std::exchange (deviceOpened, true))
        return;

    const platform::StartupPhase phase ("device");
    loadDeviceSetup();

    // MIDI reaches the graph but nothing uses it; machines without MIDI skip it quietly.
    const auto input = juce::MidiInput::getDefaultDevice();
    if (input.identifier.isNotEmpty())
    {
        midiInputIdentifier = input.identifier;
        deviceManager.setMidiInputDeviceEnabled (midiInputIdentifier, true);
        deviceManager.addMidiInputDeviceCallback (midiInputIdentifier, &player);
    }

    const auto output = juce::MidiOutput::getDefaultDevice();
    if (output.identifier.isNotEmpty())
        deviceManager.setDefaultMidiOutputDevice (output.identifier);
}

void AudioService::addDeviceTypes()
{
    // Left to itself, the device manager lists the devices twice at its first use: once as it
    // creates its device types and once more as it scans them, and JACK's type opens a client of
    // the server each time. Types added beforehand are listed once; those start-up began scanning
    // early are taken when there are any.
    auto types = ambrel::DeviceScansAhead::take();
    if (types.isEmpty())
        deviceManager.createAudioDeviceTypes (types);
    for (auto* type : types)
        deviceManager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type));
    types.clear (false);
}

void AudioService::deviceStopping (juce::AudioIODevice& device)
{
    // The device's own connections, to the devices it was opened on, follow its channel choice
    // when it opens again; only the others are kept.
    if (device.getTypeName() == jackTypeName)
    {
        const auto setup = deviceManager.getAudioDeviceSetup();
        jackConnections.record ({ setup.inputDeviceName, setup.outputDeviceName });
    }
}

void AudioService::deviceStarted (juce::AudioIODevice& device)
{
    if (device.getTypeName() == jackTypeName)
        jackConnections.restoreSoon();
}

void AudioService::loadDeviceSetup()
{
    const juce::XmlElement* stored = nullptr;
    if (auto* store = PropertiesFileManager::getInstance())
        stored = store->getSection (deviceSetupSection());

    deviceManager.initialise (requestedInputChannels, requestedOutputChannels, stored, true, {}, nullptr);
}

void AudioService::saveDeviceSetup()
{
    // Before the device was opened the manager knows no setup: the stored one stays as it was.
    if (! deviceOpened)
        return;
    if (auto* store = PropertiesFileManager::getInstance())
        store->setSection (deviceSetupSection(), deviceManager.createStateXml());
}

void AudioService::createIONodes()
{
    const juce::ScopedLock sl (lock);
    constexpr auto async = juce::AudioProcessorGraph::UpdateKind::async;

    graph.clear (async);
    audioInputNode = graph.addNode (std::make_unique<IOProcessor> (IOProcessor::audioInputNode), {}, async);
    audioOutputNode = graph.addNode (std::make_unique<IOProcessor> (IOProcessor::audioOutputNode), {}, async);
    midiInputNode = graph.addNode (std::make_unique<IOProcessor> (IOProcessor::midiInputNode), {}, async);
    midiOutputNode = graph.addNode (std::make_unique<IOProcessor> (IOProcessor::midiOutputNode), {}, async);
}

void AudioService::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const juce::ScopedLock sl (lock);
    if (source == &deviceManager)
        createIONodes();
}

std::unique_ptr<juce::Component> AudioService::createDeviceSelector()
{
    const juce::ScopedLock sl (lock);
    return std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 1, 1, 2, 2, false, false, true, false);
}

juce::AudioDeviceManager& AudioService::getDeviceManager()
{
    {
        const juce::ScopedLock sl (lock);
    }
    return deviceManager;
}
