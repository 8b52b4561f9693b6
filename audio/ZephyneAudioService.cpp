/*
 * Builds and rewires a fixed graph of processors. The voice input runs through the input meter,
 * noise gate, Larynth conversion, offset gain, voice mute, mono-to-stereo and reverb into mixer
 * inputs 0–1. Two background-music inputs run through ducking, keyed by the metered voice, and a
 * mute into mixer inputs 2–3. The mix feeds the recorder, the output meter and a stereo output. A
 * device-manager announcement rebuilds the graph: it captures the processors' settings, recreates
 * the nodes, reconnects them from the stored routing, then reapplies the settings and the voice
 * package. Routing, recording folder and processor settings come from the properties store at
 * construction and go back at destruction; recording is started and stopped here, with a timer
 * that ends a failed take.
 */
#include "audio/ZephyneAudioService.h"

#include "audio/ActiveInputPositions.h"

#include "audio/AudioRecorderProcessor.h"
#include "audio/DuckingProcessor.h"
#include "audio/GainProcessor.h"
#include "audio/LarynthProcessor.h"
#include "audio/LevelMeterProcessor.h"
#include "audio/MixerProcessor.h"
#include "audio/MonoToStereoProcessor.h"
#include "audio/MuteProcessor.h"
#include "audio/NoiseGateProcessor.h"
#include "audio/ReverbProcessor.h"

#include "services/ErrorMessageManager.h"

#include "platform/StartupTrace.h"

#include <utility>

namespace ambrel
{

namespace
{
// Every node and connection change below is queued with this kind, so the graph rebuilds its
// render sequence later rather than inside each call.
constexpr auto async = juce::AudioProcessorGraph::UpdateKind::async;
// Used both when applying and when capturing the stored coefficient, so both sides read the same
// parameter slot.
constexpr int gvCoefficientIndex = 2; // "GVCoefficient" of the voice-conversion processor

// The channel counts given to setPlayConfigDetails for one processor; the recorder and output
// meter have no outputs because they only take the mix.
struct NodeLayout
{
    ProcessorType type;
    int inputs, outputs;
};

// Creation order; the Larynth node comes last.
constexpr NodeLayout layouts[] = {
    { ProcessorType::InputMeter, 1, 1 },    { ProcessorType::VoiceMute, 1, 1 },   { ProcessorType::MonoToStereo, 1, 2 },
    { ProcessorType::Reverb, 2, 2 },        { ProcessorType::NoiseGate, 1, 1 },   { ProcessorType::OffsetGain, 1, 1 },
    { ProcessorType::Ducking, 3, 2 },       { ProcessorType::BGMMute, 2, 2 },     { ProcessorType::Mixer, 4, 2 },
    { ProcessorType::AudioRecorder, 2, 0 }, { ProcessorType::OutputMeter, 2, 0 }, { ProcessorType::Larynth, 1, 1 },
};

// The two mute types share MuteProcessor. The two meter types fall through to the
// LevelMeterProcessor at the end, and so do the I/O types, which the layouts table does not hold.
std::unique_ptr<juce::AudioProcessor> createProcessor (ProcessorType type)
{
    switch (type)
    {
        case ProcessorType::VoiceMute:
        case ProcessorType::BGMMute: return std::make_unique<MuteProcessor>();
        case ProcessorType::MonoToStereo: return std::make_unique<MonoToStereoProcessor>();
        case ProcessorType::Larynth: return std::make_unique<LarynthProcessor>();
        case ProcessorType::Reverb: return std::make_unique<ReverbProcessor>();
        case ProcessorType::NoiseGate: return std::make_unique<NoiseGateProcessor>();
        case ProcessorType::OffsetGain: return std::make_unique<GainProcessor>();
        case ProcessorType::Ducking: return std::make_unique<DuckingProcessor>();
        case ProcessorType::Mixer: return std::make_unique<MixerProcessor>();
        case ProcessorType::AudioRecorder: return std::make_unique<AudioRecorderProcessor>();
        case ProcessorType::InputMeter:
        case ProcessorType::OutputMeter:
        case ProcessorType::AudioInput:
        case ProcessorType::AudioOutput: break;
    }
    return std::make_unique<LevelMeterProcessor>();
}

// The properties store may be absent; every caller here checks for null.
PropertiesFileManager* store() { return PropertiesFileManager::getInstance(); }

juce::String sectionName (PropertiesFileManager::Section section)
{
    return PropertiesFileManager::getSectionName (section);
}

// Posts the message when on and clears it otherwise; does nothing when there is no message
// manager.
void postMessage (ErrorMessageManager::MessageID id, bool on)
{
    if (auto* messages = ErrorMessageManager::getInstance())
        on ? messages->post (id) : messages->clear (id);
}
} // namespace

// Nodes exist and the stored settings are applied to them before anything is wired; connectNodes
// first runs on a device announcement or on the update that followDevices queues.
ZephyneAudioService::ZephyneAudioService (DeviceOpening opening)
    : AudioService (opening)
{
    {
        const juce::ScopedLock sl (lock);
        createProcessorNodes();
        loadProperties();
        applyProcessorSetup();
    }
    if (auto* s = store())
    {
        // Removed before being added, so the service ends up registered once.
        s->removeListener (this);
        s->addListener (this);
    }
    // Before the feeder changes block size, the voice engine for the new size is built ahead.
    feeder.onBlockSizeChanging = [this] (double sampleRate, int blockSize)
    { buildEngineAhead (sampleRate, blockSize); };
    // With deferred opening, following the devices waits until openStoredDevice.
    if (opening == DeviceOpening::now)
        followDevices();
}

void ZephyneAudioService::openStoredDevice()
{
    // With a device already open, neither the base opening nor followDevices runs again.
    if (isDeviceOpened())
        return;
    AudioService::openStoredDevice();
    followDevices();
}

void ZephyneAudioService::followDevices()
{
    // Listening to each device type brings audioDeviceListChanged, which marks channel changes the
    // device made by itself.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->addListener (this);

    // With no audio device and no MIDI input the device manager announces nothing at start, and
    // the graph would stay unwired with no caution shown. This update is queued after any
    // announcement the device manager already queued, so it builds only when none came.
    triggerAsyncUpdate();
}

ZephyneAudioService::~ZephyneAudioService()
{
    // Cleared first, so a block-size change during teardown no longer calls into this object.
    feeder.onBlockSizeChanging = nullptr;
    // Drops a queued first build that has not run yet.
    cancelPendingUpdate();
    stopTimer();
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->removeListener (this);
    // Settings are read from the live processors before they are saved and before the nodes are
    // let go.
    captureProcessorSetup();
    saveProperties();
    if (auto* s = store())
        s->removeListener (this);

    // Nodes are released in reverse creation order; each first loses the change listener that
    // createProcessorNodes added.
    for (int i = numProcessors; --i >= 0;)
    {
        if (nodes[(size_t) i] != nullptr)
            nodes[(size_t) i]->getProcessor()->removeListener (&wakeOnChange);
        nodes[(size_t) i] = nullptr;
    }

    // The callbacks are cleared last, once no step of the teardown can fire them.
    onGraphRebuilt = nullptr;
    onRoutingChanged = nullptr;
    onStateChanged = nullptr;
    onRecordingInterrupted = nullptr;
}

// Runs a callback only when one is set.
void ZephyneAudioService::call (const std::function<void()>& callback)
{
    if (callback)
        callback();
}

// The I/O nodes are held apart from the nodes array; any other index outside the array falls back
// to the input meter node instead of reading past the end.
AudioService::NodePtr ZephyneAudioService::getProcessorNode (ProcessorType type) const
{
    const auto index = (int) type;
    if (type == ProcessorType::AudioInput)
        return audioInputNode;
    if (type == ProcessorType::AudioOutput)
        return audioOutputNode;
    if (index < 0 || index >= numProcessors)
        return nodes[(size_t) ProcessorType::InputMeter];
    return nodes[(size_t) index];
}

template <typename ProcessorClass>
ProcessorClass* ZephyneAudioService::processorAs (ProcessorType type) const
{
    // Null when the node is missing or its processor is of another class.
    if (auto node = getProcessorNode (type))
        return dynamic_cast<ProcessorClass*> (node->getProcessor());
    return nullptr;
}

juce::AudioProcessorParameter* ZephyneAudioService::parameter (ProcessorType type, int index) const
{
    // The parameter array yields null for an out-of-range index, so a missing slot is reported as
    // null too.
    if (auto node = getProcessorNode (type))
        return node->getProcessor()->getParameters()[index];
    return nullptr;
}

void ZephyneAudioService::setParameterValue (juce::AudioProcessorParameter& p, float value)
{
    // Every value set through here also wakes the feeder.
    p.setValue (value);
    feeder.wake();
}

// Each call makes a fresh node for every layout and stores it under its type, replacing any
// earlier pointer. Each node keeps only its main buses and takes the graph's current rate and
// block size.
void ZephyneAudioService::createProcessorNodes()
{
    const juce::ScopedLock sl (lock);

    for (const auto& layout : layouts)
    {
        auto processor = createProcessor (layout.type);
        processor->disableNonMainBuses();
        // For example, the mixer gets 4 inputs and 2 outputs: the voice on 0–1 and the music on
        // 2–3, as connectNodes wires it.
        processor->setPlayConfigDetails (layout.inputs, layout.outputs, graph.getSampleRate(), graph.getBlockSize());
        processor->addListener (&wakeOnChange);
        nodes[(size_t) layout.type] = graph.addNode (std::move (processor), {}, async);
    }
}

// A missing node, such as an I/O node not yet made, gives false without touching the graph;
// otherwise the graph's own check decides, such as a channel the node lacks.
bool ZephyneAudioService::addConnection (NodePtr source, int sourceChannel, NodePtr destination, int destinationChannel)
{
    if (source == nullptr || destination == nullptr)
        return false;
    return graph.addConnection ({ { source->nodeID, sourceChannel }, { destination->nodeID, destinationChannel } },
                                async);
}

void ZephyneAudioService::connectNodes (const AudioRouting& newRouting)
{
    const juce::ScopedLock sl (lock);

    routing = newRouting;
    // wiredRouting keeps the routing these connections were made from; followActiveInputs compares
    // against it.
    wiredRouting = routing;
    feeder.wake();
    // All connections go first, so the wiring is rebuilt from nothing each time.
    for (const auto& c : graph.getConnections())
        graph.removeConnection (c, async);

    const auto node = [this] (ProcessorType t) { return getProcessorNode (t); };
    using T = ProcessorType;
    const auto mixer = node (T::Mixer);

    // The mix feeds the recorder and output meter whether or not the device has an output.
    addConnection (mixer, 0, node (T::AudioRecorder), 0);
    addConnection (mixer, 1, node (T::AudioRecorder), 1);
    addConnection (mixer, 0, node (T::OutputMeter), 0);
    addConnection (mixer, 1, node (T::OutputMeter), 1);

    // A device with one active output gets nothing rather than one side of the mix.
    if (audioOutputNode != nullptr && audioOutputNode->getProcessor()->getTotalNumInputChannels() > 1)
    {
        addConnection (mixer, 0, audioOutputNode, 0);
        addConnection (mixer, 1, audioOutputNode, 1);
    }

    // The result of this one connection decides whether the no-voice-routing caution is shown.
    voiceInputConnected = addConnection (audioInputNode, routing.voice, node (T::InputMeter), 0);
    postMessage (ErrorMessageManager::NoVoiceInputRouting, ! voiceInputConnected);

    // Ducking input 2 takes the metered voice, beside the two music channels on its inputs 0 and
    // 1.
    addConnection (node (T::InputMeter), 0, node (T::Ducking), 2);

    // The voice path in order: gate, conversion, offset gain, mute, then split to stereo.
    addConnection (node (T::InputMeter), 0, node (T::NoiseGate), 0);
    addConnection (node (T::NoiseGate), 0, node (T::Larynth), 0);
    addConnection (node (T::Larynth), 0, node (T::OffsetGain), 0);
    addConnection (node (T::OffsetGain), 0, node (T::VoiceMute), 0);
    addConnection (node (T::VoiceMute), 0, node (T::MonoToStereo), 0);

    addConnection (node (T::MonoToStereo), 0, node (T::Reverb), 0);
    addConnection (node (T::MonoToStereo), 1, node (T::Reverb), 1);
    addConnection (node (T::Reverb), 0, mixer, 0);
    addConnection (node (T::Reverb), 1, mixer, 1);

    bgmLeftConnected = addConnection (audioInputNode, routing.bgmLeft, node (T::Ducking), 0);
    addConnection (node (T::Ducking), 0, node (T::BGMMute), 0);
    addConnection (node (T::BGMMute), 0, mixer, 2);

    // Mono music uses one channel twice. For example, bgmInputAsStereo 0 with bgmLeft 3 feeds
    // channel 3 to both ducker inputs; any nonzero value, -1 included, takes bgmRight.
    const auto right = routing.bgmInputAsStereo != 0 ? routing.bgmRight : routing.bgmLeft;
    bgmRightConnected = addConnection (audioInputNode, right, node (T::Ducking), 1);
    addConnection (node (T::Ducking), 1, node (T::BGMMute), 1);
    addConnection (node (T::BGMMute), 1, mixer, 3);

    // Listeners hear of the new routing only after every connection is made.
    call (onRoutingChanged);
}

void ZephyneAudioService::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the device manager's announcements rebuild the graph.
    if (source != &deviceManager)
        return;

    const juce::ScopedLock sl (lock);
    // The flag is read and cleared on every announcement, so it never carries over to a later one.
    const bool changedByDevice = std::exchange (channelsChangedByDevice, false);

    // After the first build, an announcement that only moved the active inputs is absorbed without
    // a rebuild.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && graphBuilt)
        if (followActiveInputs (*device, changedByDevice))
            return;

    // The package is read before graphBuilt is set, so a first build picks up the one held back in
    // pendingPupack and hands it to the new Larynth node below.
    auto* package = getCurrentPupack();
    graphBuilt = true;
    pendingPupack = nullptr;

    const auto setup = deviceManager.getAudioDeviceSetup();
    postMessage (ErrorMessageManager::NoOutputDevice, setup.outputDeviceName.isEmpty());
    postMessage (ErrorMessageManager::NoInputDevice, setup.inputDeviceName.isEmpty());

    // The take ends and the settings are captured from the old processors before their nodes are
    // replaced.
    stopRecordingOnDeviceChange();
    captureProcessorSetup();

    for (const auto& c : graph.getConnections())
        graph.removeConnection (c, async);
    // New I/O nodes come first, so connectNodes wires the new device's channels.
    createIONodes();
    createProcessorNodes();
    // The routing may already have been shifted by followActiveInputs, even though it asked for
    // this rebuild.
    connectNodes (routing);
    setPupack (package);
    // The stored settings, bypass included, go onto the new processors.
    applyProcessorSetup();
    // Recorded so that the next announcement can be compared with what this wiring was made for.
    rememberWiredDevice();

    call (onGraphRebuilt);
    platform::StartupTrace::signalPathWired();
}

void ZephyneAudioService::buildEngineAhead (double sampleRate, int blockSize)
{
    // The engine's build is most of what preparing the graph costs. It is built while the current
    // engine plays on and before the sound fades out, and held back: the graph's preparation, in
    // the faded-out gap, hands it over, so the engine for the new size never starts mid-sound.
    const juce::ScopedLock sl (lock);
    // Nothing is built when there is no Larynth node.
    if (auto* conversion = processorAs<LarynthProcessor> (ProcessorType::Larynth))
        conversion->buildAhead (sampleRate, blockSize);
}

// True when the announcement needs no rebuild: the device restarted by itself with the same type,
// devices, rate, buffer size and output width, and the routing, after following the channels, is
// still the one wired. Otherwise false, and the caller rebuilds with the possibly shifted routing.
bool ZephyneAudioService::followActiveInputs (juce::AudioIODevice& device, bool changedByDevice)
{
    const auto now = describeDevice (device);
    const bool sameInputDevice = wiredDevice.known && wiredDevice.type == now.type
                                 && wiredDevice.inputName == now.inputName;

    // Positions shift when channels below them come or go: the record keeps naming the same
    // channels. A record the routing panel rewrote since names positions on this device already.
    if (sameInputDevice && routing == wiredRouting)
        routing = ActiveInputPositions::follow (routing, wiredDevice.activeInputs, now.activeInputs);

    // Any other difference, such as a new buffer size, needs new processors prepared for it.
    const bool onlyConnectionsChanged = changedByDevice && sameInputDevice && wiredDevice.outputName == now.outputName
                                        && wiredDevice.sampleRate == now.sampleRate
                                        && wiredDevice.bufferSize == now.bufferSize
                                        && wiredDevice.stereoOutput == now.stereoOutput;
    // A routing that moved leaves the connections stale, so even a change the device made needs a
    // rebuild.
    if (! onlyConnectionsChanged || routing != wiredRouting)
        return false;

    // The player has prepared the graph for the new channels already; the processors, and a
    // recording, carry on.
    wiredDevice.activeInputs = now.activeInputs;
    return true;
}

// The stereo flag is set when more than one output channel is enabled in the setup.
ZephyneAudioService::WiredDevice ZephyneAudioService::describeDevice (juce::AudioIODevice& device)
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    WiredDevice d;
    d.known = true;
    d.type = deviceManager.getCurrentAudioDeviceType();
    d.inputName = setup.inputDeviceName;
    d.outputName = setup.outputDeviceName;
    d.sampleRate = setup.sampleRate;
    d.bufferSize = setup.bufferSize;
    d.activeInputs = device.getActiveInputChannels();
    d.stereoOutput = setup.outputChannels.countNumberOfSetBits() > 1;
    return d;
}

void ZephyneAudioService::rememberWiredDevice()
{
    // Without a current device, the earlier description stays.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        wiredDevice = describeDevice (*device);
}

void ZephyneAudioService::audioDeviceListChanged()
{
    // JACK's device restarts itself with other active channels when another program connects or
    // disconnects its ports, and announces that as a change of the device list. Its own opening
    // announces too, but before it plays.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->isPlaying())
        channelsChangedByDevice = true;
}

void ZephyneAudioService::handleAsyncUpdate()
{
    // Builds only if no announcement has built yet, as followDevices arranges.
    if (! graphBuilt)
        changeListenerCallback (&deviceManager);
}

void ZephyneAudioService::stopRecordingOnDeviceChange()
{
    // The outgoing recorder dies with the old graph; its take ends here, complete, and the
    // user is told that recording stopped: the device may have gone without a word.
    if (auto* recorder = processorAs<AudioRecorderProcessor> (ProcessorType::AudioRecorder);
        recorder != nullptr && recorder->isRecording())
        interruptRecording (*recorder);
}

void ZephyneAudioService::interruptRecording (AudioRecorderProcessor& recorder)
{
    // The take is stopped before takeEnded stops the timer and clears the caution; the stopped
    // take is then handed to the callback.
    const auto take = recorder.stopRecording();
    takeEnded();
    if (onRecordingInterrupted)
        onRecordingInterrupted (take);
}

// Runs while a take lasts: it stops itself once no take runs, and ends a take whose file was lost
// or whose device stopped.
void ZephyneAudioService::timerCallback()
{
    const juce::ScopedLock sl (lock);
    auto* recorder = processorAs<AudioRecorderProcessor> (ProcessorType::AudioRecorder);
    if (recorder == nullptr || ! recorder->isRecording())
        stopTimer();
    else if (hasTakeFailed (*recorder))
        interruptRecording (*recorder);
}

bool ZephyneAudioService::hasTakeFailed (const AudioRecorderProcessor& recorder)
{
    // Either a lost take file or a device no longer playing counts as a failed take.
    return recorder.isTakeLost() || ! isDeviceRunning();
}

bool ZephyneAudioService::isDeviceRunning()
{
    // A device that died (a JACK server gone) stays the current one, closed, and the graph may
    // not have been rebuilt for its end: its recorder, still prepared, would start a take that no
    // block ever reaches.
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying();
}

// The parameter indices here must match captureProcessorSetup's; a missing node or slot is
// skipped.
void ZephyneAudioService::applyProcessorSetup()
{
    const juce::ScopedLock sl (lock);
    using T = ProcessorType;
    auto set = [this] (T type, int index, float value)
    {
        if (auto* p = parameter (type, index))
            setParameterValue (*p, value);
    };

    set (T::VoiceMute, 0, processorSetup.voiceMuteState);
    set (T::BGMMute, 0, processorSetup.bgmMuteState);
    set (T::Ducking, 0, processorSetup.duckingChoice);
    // In full even for the program a new reverb already calls current.
    if (auto* reverb = processorAs<ReverbProcessor> (T::Reverb))
        reverb->applyProgram (processorSetup.reverbProgram);
    set (T::Reverb, 1, processorSetup.reverbLevel);
    set (T::NoiseGate, 0, processorSetup.noiseGateLevel);
    // Bypass is a node flag rather than a parameter, stored as 0 or 1; any nonzero value bypasses.
    setVoiceBypassFlags (processorSetup.voiceLarynthBypass != 0.0f);
    set (T::Larynth, gvCoefficientIndex, processorSetup.voiceLarynthCoefficientGV);
    set (T::OffsetGain, 0, processorSetup.voiceOffsetGainLevel);
    set (T::Mixer, 1, processorSetup.mixerInputBLevel);
    set (T::Mixer, 2, processorSetup.mixerOutputLevel);
}

// The values read are the normalised 0–1 values that setValue takes back in applyProcessorSetup.
void ZephyneAudioService::captureProcessorSetup()
{
    const juce::ScopedLock sl (lock);
    using T = ProcessorType;
    auto get = [this] (T type, int index, float& field)
    {
        if (auto* p = parameter (type, index))
            field = p->getValue();
    };

    get (T::VoiceMute, 0, processorSetup.voiceMuteState);
    get (T::BGMMute, 0, processorSetup.bgmMuteState);
    get (T::Ducking, 0, processorSetup.duckingChoice);
    // The reverb program is the processor's current index, not a parameter.
    if (auto* reverb = processorAs<ReverbProcessor> (T::Reverb))
        processorSetup.reverbProgram = reverb->getCurrentProgram();
    get (T::Reverb, 1, processorSetup.reverbLevel);
    get (T::NoiseGate, 0, processorSetup.noiseGateLevel);
    if (auto node = getProcessorNode (T::Larynth))
        processorSetup.voiceLarynthBypass = node->isBypassed() ? 1.0f : 0.0f;
    get (T::Larynth, gvCoefficientIndex, processorSetup.voiceLarynthCoefficientGV);
    get (T::OffsetGain, 0, processorSetup.voiceOffsetGainLevel);
    get (T::Mixer, 1, processorSetup.mixerInputBLevel);
    get (T::Mixer, 2, processorSetup.mixerOutputLevel);
}

// Each section is optional; a missing one leaves its members as they were. Routing attributes
// absent from a present section become -1.
void ZephyneAudioService::loadProperties()
{
    auto* s = store();
    if (s == nullptr)
        return;

    if (auto* e = s->getSection (sectionName (PropertiesFileManager::AudioRoutingSetup)))
    {
        routing.voice = e->getIntAttribute ("Voice", -1);
        routing.bgmLeft = e->getIntAttribute ("BGMLeft", -1);
        routing.bgmRight = e->getIntAttribute ("BGMRight", -1);
        routing.bgmInputAsStereo = e->getIntAttribute ("BGMInputAsStereo", -1);
    }

    if (auto* e = s->getSection (sectionName (PropertiesFileManager::AudioRecorderSetup)))
    {
        // An empty Directory falls back to the documents folder; a relative path is refused by
        // setRecordingDirectory, which leaves the folder as it was.
        const auto directory = e->getStringAttribute ("Directory");
        if (directory.isNotEmpty())
            setRecordingDirectory (directory);
        else
            recordingDirectory = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    if (auto* e = s->getSection (sectionName (PropertiesFileManager::AudioProcessorParameters)))
        processorSetup.load (*e);
}

void ZephyneAudioService::saveProperties()
{
    // The device setup is saved even when there is no properties store.
    saveDeviceSetup();

    auto* s = store();
    if (s == nullptr)
        return;

    auto routingElement = std::make_unique<juce::XmlElement> ("ROUTINGSETUP");
    routingElement->setAttribute ("Voice", routing.voice);
    routingElement->setAttribute ("BGMLeft", routing.bgmLeft);
    routingElement->setAttribute ("BGMRight", routing.bgmRight);
    routingElement->setAttribute ("BGMInputAsStereo", routing.bgmInputAsStereo);
    s->setSection (sectionName (PropertiesFileManager::AudioRoutingSetup), std::move (routingElement));

    auto recorderElement = std::make_unique<juce::XmlElement> ("RECORDERSETUP");
    recorderElement->setAttribute ("Directory", recordingDirectory.getFullPathName());
    s->setSection (sectionName (PropertiesFileManager::AudioRecorderSetup), std::move (recorderElement));

    // Read from the live processors at save time, so the section holds the values in use now.
    captureProcessorSetup();
    s->setSection (sectionName (PropertiesFileManager::AudioProcessorParameters), processorSetup.save());
}

std::unique_ptr<juce::Component> ZephyneAudioService::createDeviceSelector()
{
    const juce::ScopedLock sl (lock);

    // A factory, when one is set, replaces the base selector.
    if (deviceSelectorFactory)
        return deviceSelectorFactory (*this);

    return AudioService::createDeviceSelector();
}

void ZephyneAudioService::setDeviceSelectorFactory (DeviceSelectorFactory factory)
{
    deviceSelectorFactory = std::move (factory);
}

juce::String ZephyneAudioService::getInputDeviceName()
{
    const auto name = deviceManager.getAudioDeviceSetup().inputDeviceName;
    // The placeholder name is translated; an empty setup name never reaches the caller.
    return name.isNotEmpty() ? name : TRANS ("No Input Device");
}

// False only when there is no Larynth node, in which case the package is neither set nor held
// back.
bool ZephyneAudioService::setPupack (Pupack* package)
{
    const juce::ScopedLock sl (lock);
    if (auto* larynth = processorAs<LarynthProcessor> (ProcessorType::Larynth))
    {
        // Until the first rebuild wires the path, the package waits: the rebuild builds the
        // engine for the device, and one built now would be thrown away.
        if (graphBuilt)
            larynth->setPupack (package);
        else
            pendingPupack = package;
        // The new engine meets silence first, as after a build while the graph runs.
        feeder.wake();
        return true;
    }
    return false;
}

Pupack* ZephyneAudioService::getCurrentPupack()
{
    const juce::ScopedLock sl (lock);
    // Before the first build, the held-back package counts as the current one.
    if (! graphBuilt)
        return pendingPupack;
    if (auto* larynth = processorAs<LarynthProcessor> (ProcessorType::Larynth))
        return larynth->getCurrentPupack();
    return nullptr;
}

void ZephyneAudioService::setOffsetDecibel (float decibels)
{
    // Clamped to ±12 dB and then mapped into the parameter's 0–1 range; for example, 20 dB becomes
    // 12 dB first. A parameter without a range is left alone.
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter (ProcessorType::OffsetGain, 0)))
        setParameterValue (*p, p->convertTo0to1 (juce::jlimit (-12.0f, 12.0f, decibels)));
}

void ZephyneAudioService::setCoefficientGV (float coefficient)
{
    // The coefficient goes in as given, with no range conversion.
    if (auto* p = parameter (ProcessorType::Larynth, gvCoefficientIndex))
        setParameterValue (*p, coefficient);
}

// Returns the node's actual flag, which is false when there is no Larynth node.
bool ZephyneAudioService::setLarynthBypassed (bool bypassed)
{
    const juce::ScopedLock sl (lock);
    setVoiceBypassFlags (bypassed);
    call (onStateChanged);
    auto node = getProcessorNode (ProcessorType::Larynth);
    return node != nullptr && node->isBypassed();
}

void ZephyneAudioService::setVoiceBypassFlags (bool bypassed)
{
    // A bypassed voice skips the package's offset gain as well as its conversion; the two flags
    // are only ever set together, here, so one stored flag restores both.
    for (auto type : { ProcessorType::Larynth, ProcessorType::OffsetGain })
        if (auto node = getProcessorNode (type))
            node->setBypassed (bypassed);
    feeder.wake();
}

bool ZephyneAudioService::setVoiceMute (bool muted)
{
    const juce::ScopedLock sl (lock);
    auto* p = parameter (ProcessorType::VoiceMute, 0);
    if (p == nullptr)
        return false;
    setParameterValue (*p, muted ? 1.0f : 0.0f);
    // Returns the value read back, so the caller sees what the parameter holds.
    return p->getValue() != 0.0f;
}

bool ZephyneAudioService::setBGMMute (bool muted)
{
    const juce::ScopedLock sl (lock);
    auto* p = parameter (ProcessorType::BGMMute, 0);
    if (p == nullptr)
        return false;
    setParameterValue (*p, muted ? 1.0f : 0.0f);
    return p->getValue() != 0.0f;
}

// Both mutes follow the request; the result reports only the voice mute, false when its node is
// missing.
bool ZephyneAudioService::setMute (bool muted)
{
    const juce::ScopedLock sl (lock);
    bool voiceMuted = false;
    if (auto* p = parameter (ProcessorType::VoiceMute, 0))
    {
        setParameterValue (*p, muted ? 1.0f : 0.0f);
        voiceMuted = p->getValue() != 0.0f;
    }
    if (auto* p = parameter (ProcessorType::BGMMute, 0))
        setParameterValue (*p, muted ? 1.0f : 0.0f);
    call (onStateChanged);
    return voiceMuted;
}

bool ZephyneAudioService::toggleMute()
{
    const juce::ScopedLock sl (lock);
    auto* p = parameter (ProcessorType::VoiceMute, 0);
    // The voice mute decides: unmuted or missing mutes both, muted unmutes both. The lock is taken
    // again inside setMute on the same thread.
    return setMute (p == nullptr || p->getValue() == 0.0f);
}

bool ZephyneAudioService::isBGMInputConnected()
{
    const juce::ScopedLock sl (lock);
    return bgmLeftConnected || bgmRightConnected;
}

bool ZephyneAudioService::isVoiceInputConnected()
{
    const juce::ScopedLock sl (lock);
    return voiceInputConnected;
}

bool ZephyneAudioService::startRecording()
{
    // The device and folder checks run before the lock is taken.
    if (! isDeviceRunning())
        return false;

    // The documents folder is only the default: a new account may not have one yet. A folder the
    // user chose is never made here; a missing one fails like a read-only one.
    if (! recordingDirectory.exists()
        && recordingDirectory == juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
        recordingDirectory.createDirectory();

    if (! recordingDirectory.isDirectory() || ! recordingDirectory.hasWriteAccess())
        return false;

    // The file is chosen outside the lock, from the folder just checked.
    const auto file = AudioRecorderProcessor::chooseRecordingFile (recordingDirectory);

    const juce::ScopedLock sl (lock);
    auto* recorder = processorAs<AudioRecorderProcessor> (ProcessorType::AudioRecorder);
    if (recorder == nullptr)
        return false;
    // A running take is stopped without takeEnded, so the timer, caution and keep-awake carry on
    // into the new take.
    if (recorder->isRecording())
        recorder->stopRecording();
    // Awake before the take begins, so that its first block is not one the graph rested through.
    feeder.keepAwake (true);
    if (! recorder->startRecording (file))
    {
        // Undone when the take cannot start, so the feeder may rest again.
        feeder.keepAwake (false);
        return false;
    }

    postMessage (ErrorMessageManager::Recording, true);
    call (onStateChanged);
    // From here the timer checks the take until it ends.
    startTimer (takeCheckMilliseconds);
    return true;
}

void ZephyneAudioService::stopRecording()
{
    const juce::ScopedLock sl (lock);
    auto* recorder = processorAs<AudioRecorderProcessor> (ProcessorType::AudioRecorder);
    // A take that failed since it was last looked at ends as a failed take, told.
    if (recorder != nullptr && recorder->isRecording() && hasTakeFailed (*recorder))
    {
        interruptRecording (*recorder);
        return;
    }
    // takeEnded still runs without a recorder, so the timer, keep-awake and caution are always
    // cleared.
    if (recorder != nullptr)
        recorder->stopRecording();
    takeEnded();
}

void ZephyneAudioService::takeEnded()
{
    stopTimer();
    feeder.keepAwake (false);
    postMessage (ErrorMessageManager::Recording, false);
    call (onStateChanged);
}

bool ZephyneAudioService::isRecording()
{
    const juce::ScopedLock sl (lock);
    auto* recorder = processorAs<AudioRecorderProcessor> (ProcessorType::AudioRecorder);
    return recorder != nullptr && recorder->isRecording();
}

bool ZephyneAudioService::setRecordingDirectory (const juce::String& path)
{
    // A relative path is refused and leaves the folder unchanged; whether the folder exists is not
    // checked here.
    if (! juce::File::isAbsolutePath (path))
        return false;

    recordingDirectory = juce::File (path);
    return true;
}

juce::File ZephyneAudioService::getRecordingDirectory() const { return recordingDirectory; }

juce::String ZephyneAudioService::createRecordingFileName()
{
    return AudioRecorderProcessor::createRecordingFileName();
}

} // namespace ambrel
