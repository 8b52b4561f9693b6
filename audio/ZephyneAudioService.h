#pragma once

#include "audio/AudioRouting.h"
#include "audio/AudioService.h"
#include "audio/ProcessorSetup.h"
#include "audio/ProcessorType.h"

#include "services/PropertiesFileManager.h"
#include "services/VoiceModelOutput.h"

#include <array>
#include <functional>

class AudioRecorderProcessor;
class Pupack;

namespace ambrel
{

// The application's audio service: twelve processors between the graph's input and output
// nodes, wired from the input routing and rebuilt completely on every device announcement,
// with the processor values and the voice model carried across in a snapshot. Message thread
// only; the UI learns of changes through the three callbacks.
class ZephyneAudioService : public AudioService,
                            public PropertiesFileManager::Listener,
                            public VoiceModelOutput,
                            private juce::AsyncUpdater,
                            private juce::AudioIODeviceType::Listener,
                            private juce::Timer
{
public:
    explicit ZephyneAudioService (DeviceOpening opening = DeviceOpening::now);
    ~ZephyneAudioService() override;

    void openStoredDevice() override;

    // The full rebuild; skipped when a running device only followed connections that other
    // programs made and the routing stays on its channels.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void saveProperties() override;

    juce::String getInputDeviceName();

    // The settings panel's device page, made by the factory that the application installs (the
    // page lives in a layer above this one); the framework's selector until one is installed.
    // Called under the service lock; owned by the caller.
    std::unique_ptr<juce::Component> createDeviceSelector() override;

    using DeviceSelectorFactory = std::function<std::unique_ptr<juce::Component> (ZephyneAudioService&)>;
    void setDeviceSelectorFactory (DeviceSelectorFactory factory);

    std::function<void()> onGraphRebuilt;
    std::function<void()> onRoutingChanged;
    std::function<void()> onStateChanged;
    // A take ended without the user: its file could no longer be written, or the device changed
    // or stopped. Given the take's file; a take without audio is no longer there.
    std::function<void (const juce::File& take)> onRecordingInterrupted;

    // No lock: the UI takes the processor at every use and keeps nothing.
    NodePtr getProcessorNode (ProcessorType type) const;

    void createProcessorNodes();
    void connectNodes (const AudioRouting& newRouting);

    void loadProperties();
    void applyProcessorSetup();
    void captureProcessorSetup();

    // The package stays owned by the caller.
    bool setPupack (Pupack* package) override;
    Pupack* getCurrentPupack();
    void setOffsetDecibel (float decibels) override;
    void setCoefficientGV (float coefficient) override;
    // Bypasses the voice conversion and the package's offset gain together; the stored
    // processor values keep the one flag that both follow.
    bool setLarynthBypassed (bool bypassed) override;

    bool setVoiceMute (bool muted);
    bool setBGMMute (bool muted);
    bool setMute (bool muted);
    bool toggleMute();

    bool isBGMInputConnected();
    bool isVoiceInputConnected();

    // False when no device runs, or the folder is missing or cannot be written; the caller
    // tells the user. The user's documents folder, the default, is created when missing. A take
    // is looked at several times a second while it runs, and one that no longer reaches its file
    // ends through onRecordingInterrupted.
    bool startRecording();
    // The user's end of a take; one that failed meanwhile ends through onRecordingInterrupted
    // all the same. A take that holds no audio leaves no file, however it ends.
    void stopRecording();
    bool isRecording();

    // Kept exactly as given. A relative or empty path names no folder: it is refused (false)
    // and the folder set before stays.
    bool setRecordingDirectory (const juce::String& path);
    juce::File getRecordingDirectory() const;

    static juce::String createRecordingFileName();

    // The routing panel edits this in place, then closes and reopens the device.
    AudioRouting& getRouting() noexcept { return routing; }
    const ProcessorSetup& getProcessorSetup() const noexcept { return processorSetup; }

private:
    static constexpr int numProcessors = 12;

    DeviceSelectorFactory deviceSelectorFactory;

    template <typename ProcessorClass>
    ProcessorClass* processorAs (ProcessorType type) const;

    juce::AudioProcessorParameter* parameter (ProcessorType type, int index) const;
    // As the stored values and the control operations set them: without telling the parameter's
    // listeners, waking the resting graph.
    void setParameterValue (juce::AudioProcessorParameter& p, float value);
    bool addConnection (NodePtr source, int sourceChannel, NodePtr destination, int destinationChannel);
    void stopRecordingOnDeviceChange();
    void interruptRecording (AudioRecorderProcessor& recorder);
    // What follows the end of a take, whoever ended it.
    void takeEnded();
    bool isDeviceRunning();
    // The running take no longer reaches its file, or no longer gets the device's blocks.
    bool hasTakeFailed (const AudioRecorderProcessor& recorder);
    // Looks at the running take, and at the device it needs.
    void timerCallback() override;
    static constexpr int takeCheckMilliseconds = 200;
    // Message thread, before the graph is prepared again for another block size.
    void buildEngineAhead (double sampleRate, int blockSize);
    void setVoiceBypassFlags (bool bypassed);
    static void call (const std::function<void()>& callback);

    // The first build when the device manager has nothing to announce at start.
    void handleAsyncUpdate() override;
    // Once the device is open: follows the device types and queues that first build.
    void followDevices();

    // From the device types: JACK's device follows the port connections other programs make.
    void audioDeviceListChanged() override;

    // Keeps the routing on its device channels when the input device stays and its active
    // channels change; true when nothing needs wiring anew.
    bool followActiveInputs (juce::AudioIODevice& device, bool changedByDevice);
    void rememberWiredDevice();

    // The current device as the wiring depends on it.
    struct WiredDevice
    {
        bool known = false;
        juce::String type, inputName, outputName;
        double sampleRate = 0.0;
        int bufferSize = 0;
        juce::BigInteger activeInputs;
        bool stereoOutput = false;
    };
    WiredDevice describeDevice (juce::AudioIODevice& device);

    // Wakes the resting graph whenever a processor's parameter changes, on whichever thread.
    struct WakeOnChange : juce::AudioProcessorListener
    {
        explicit WakeOnChange (ambrel::DeviceBlockFeeder& f) : feeder (f) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { feeder.wake(); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { feeder.wake(); }
        ambrel::DeviceBlockFeeder& feeder;
    };
    WakeOnChange wakeOnChange { feeder };

    std::array<NodePtr, numProcessors> nodes; // indexed by ProcessorType 0 to 11, guarded by lock
    ProcessorSetup processorSetup;
    AudioRouting routing;
    bool graphBuilt = false; // by a rebuild since construction
    // A package handed over before the first rebuild, which builds its engine for the device.
    Pupack* pendingPupack = nullptr;

    // The routing as last wired, and the device it was wired for (the last one there was).
    AudioRouting wiredRouting;
    WiredDevice wiredDevice;

    // Set when a playing device announced other active channels on its own.
    bool channelsChangedByDevice = false;
    bool voiceInputConnected = false;
    bool bgmLeftConnected = false;
    bool bgmRightConnected = false;
    juce::File recordingDirectory { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephyneAudioService)
};

} // namespace ambrel
