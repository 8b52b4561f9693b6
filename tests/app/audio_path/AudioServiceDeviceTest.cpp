// The audio service on a real, paced device: JACK's dummy backend, started here under a name
// of its own and stopped by its process id.
#include "audio/LarynthProcessor.h"
#include "audio/LevelMeterProcessor.h"
#include "audio/ZephyneAudioService.h"
#include "engine/Larynth.h"
#include "engine/Larynth_private.h"
#include "services/ErrorMessageManager.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/TestVoicePackages.h"
#include "tests/support/Waiting.h"
#include "tests/support/WavHeaderClaim.h"
#include "tests/support/WavReader.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

using ambrel::ErrorMessageManager;
using ambrel::PropertiesFileManager;
using ambrel::ZephyneAudioService;
using testsupport::JackDummyServer;
using testsupport::openWav;
using testsupport::pump;
using testsupport::pumpUntil;
using testsupport::run;
using testsupport::spawn;
using testsupport::stop;

namespace
{
// The JACK client the service opened: the one with an "in_1" port besides the click generator.
std::string serviceClient (const std::string& server)
{
    juce::ChildProcess lsp;
    if (! lsp.start (juce::StringArray { "jack_lsp", "-s", juce::String (server) }, juce::ChildProcess::wantStdOut))
        return {};
    for (const auto& port : juce::StringArray::fromLines (lsp.readAllProcessOutput()))
        if (port.endsWith (":in_1") && ! port.startsWith ("metro:"))
            return port.upToLastOccurrenceOf (":", false, false).toStdString();
    return {};
}

// A click generator feeding the service's first input port.
struct Metronome
{
    std::string server;
    pid_t pid = -1;
    bool ready = false;
    // What the click generator said, for a start that failed.
    juce::TemporaryFile log;

    // The click generator is another program on the server: once in a great many starts it never
    // registers its port, so a start that shows none within a while is tried once more.
    explicit Metronome (const std::string& serverName)
        : server (serverName)
    {
        for (int attempt = 0; attempt < 2 && ! ready; ++attempt)
        {
            stop (pid);
            const auto path = log.getFile().getFullPathName().toStdString();
            pid = testsupport::spawnWith (
                { "jack_metro", "-n", "metro", "-b", "600", "-f", "440", "-A", "0.5", "-D", "50" },
                [&path] (posix_spawn_file_actions_t& actions)
                {
                    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
                    posix_spawn_file_actions_addopen (&actions, 2, path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                });
            ready = testsupport::pumpUntil ("the click generator's port",
                                            [this] { return run ({ "jack_lsp", "-s", server, "metro:600_bpm" }) == 0; },
                                            20000);
            if (! ready)
                std::cerr << "jack_metro showed no port within 20 s; it said: "
                          << log.getFile().loadFileAsString() << std::endl;
        }
    }
    ~Metronome() { stop (pid); }
    bool connect() const
    {
        return run ({ "jack_connect", "-s", server, "metro:600_bpm", serviceClient (server) + ":in_1" }) == 0;
    }
};

void storeDeviceSetup()
{
    auto* store = PropertiesFileManager::getInstance();
    store->clearSections();
    testsupport::storeJackDeviceSetup (*store);
}

ambrel::LarynthProcessor* larynthOf (ZephyneAudioService& s)
{
    return dynamic_cast<ambrel::LarynthProcessor*> (s.getProcessorNode (ProcessorType::Larynth)->getProcessor());
}

float parameter (ZephyneAudioService& s, ProcessorType t, int index)
{
    return s.getProcessorNode (t)->getProcessor()->getParameters()[index]->getValue();
}

// The seconds of 48000 Hz stereo 16-bit audio that the take being recorded in the folder holds
// on disk so far.
double takeSeconds (const juce::File& folder)
{
    const auto takes = folder.findChildFiles (juce::File::findFiles, false, "Zephyne_*.wav");
    return takes.isEmpty() ? 0.0 : (double) (takes.getFirst().getSize() - 44) / (48000.0 * 4);
}

float peak (juce::AudioFormatReader& reader, int channel)
{
    juce::AudioBuffer<float> b ((int) reader.numChannels, (int) reader.lengthInSamples);
    reader.read (&b, 0, (int) reader.lengthInSamples, 0, true, true);
    return b.getMagnitude (channel, 0, b.getNumSamples());
}
} // namespace

TEST (AudioServiceDevice, ConvertsOnJackRebuildsOnReopenAndRecords)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    storeDeviceSetup();

    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());
    auto package = testsupport::identityPackage ({ 16000 });

    ZephyneAudioService service;
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));

    auto* device = service.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 4);
    EXPECT_TRUE (service.isVoiceInputConnected());
    EXPECT_TRUE (service.isBGMInputConnected());

    ASSERT_TRUE (service.setPupack (package.get()));
    service.setCoefficientGV (0.8f);
    service.setOffsetDecibel (3.0f);
    service.getProcessorNode (ProcessorType::NoiseGate)->getProcessor()->getParameters()[0]->setValue (0.0f);

    Metronome metronome (server.name);
    ASSERT_TRUE (metronome.ready);
    ASSERT_TRUE (metronome.connect());
    ASSERT_TRUE (
        pumpUntil ("the engine built for the package", [&] { return larynthOf (service)->getEngine().isReady(); }));
    EXPECT_EQ (larynthOf (service)->getEngineBlockSize(), 85);

    // The converted clicks reach both output ports, once the engine's start-up silence is over:
    // a second of them recorded again until both peaks show.
    const auto capture = folder.getChildFile ("ports.wav");
    const auto client = serviceClient (server.name);
    float peaks[2] = {};
    EXPECT_TRUE (pumpUntil ("the converted clicks on both output ports",
                            [&]
                            {
                                if (run ({ "jack_rec", "-f", capture.getFullPathName().toStdString(), "-d", "1",
                                           client + ":out_1", client + ":out_2" })
                                    != 0)
                                    return false;
                                auto reader = openWav (capture);
                                peaks[0] = reader != nullptr ? peak (*reader, 0) : 0.0f;
                                peaks[1] = reader != nullptr ? peak (*reader, 1) : 0.0f;
                                return peaks[0] > 0.05f && peaks[1] > 0.05f;
                            }))
        << "the last peaks: " << peaks[0] << " and " << peaks[1];

    // Closing and reopening the device rebuilds the graph with the same values.
    auto* before = larynthOf (service);
    const auto rebuildsBefore = rebuilt;
    service.getDeviceManager().closeAudioDevice();
    pump (200);
    service.getDeviceManager().restartLastAudioDevice();
    ASSERT_TRUE (pumpUntil (
        "the graph rebuilt for the reopened device",
        [&] { return rebuilt > rebuildsBefore && service.getDeviceManager().getCurrentAudioDevice() != nullptr; }));
    ASSERT_TRUE (pumpUntil ("the engine built again", [&] { return larynthOf (service)->getEngine().isReady(); }));
    EXPECT_NE (larynthOf (service), before);
    EXPECT_EQ (service.getCurrentPupack(), package.get());
    EXPECT_EQ (larynthOf (service)->getEngineBlockSize(), 85);
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Larynth, 2), 0.8f);
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::OffsetGain, 0), 0.625f);
    EXPECT_EQ (parameter (service, ProcessorType::NoiseGate, 0), 0.0f);

    // The clicks' connection, which another program made, is made again with the new client.
    ASSERT_TRUE (pumpUntil (
        "the clicks connected again",
        [&] { return testsupport::jackConnections (server.name, client + ":in_1").contains ("metro:600_bpm"); }));

    // A take through the device: 48000 Hz, two channels, 16 bits, with the clicks in it. The
    // connection restarts the device with its first input active, which would end a take already
    // begun: the take begins once that is done.
    ASSERT_TRUE (pumpUntil ("the device restarted with the clicks' input active",
                            [&]
                            {
                                auto* device = service.getDeviceManager().getCurrentAudioDevice();
                                return device != nullptr && device->getActiveInputChannels()[0];
                            }));
    pump (300);
    service.setRecordingDirectory (folder.getFullPathName());
    ASSERT_TRUE (service.startRecording());
    EXPECT_TRUE (pumpUntil ("a second of the take on disk", [&folder] { return takeSeconds (folder) >= 1.0; }));
    service.stopRecording();
    const auto take = folder.getChildFile (ZephyneAudioService::createRecordingFileName());
    auto reader = openWav (take);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_GT (reader->lengthInSamples, 24000);
    EXPECT_GT (peak (*reader, 0), 0.05f);
    folder.deleteRecursively();
}

TEST (AudioServiceDevice, StartWithoutADeviceWiresTheGraphOnceAndShowsTheCautions)
{
    // No ALSA device on these machines, and no JACK server under the name the service asks for.
    testsupport::NoJackServer noJack;
    const char* storedSetups[] = {
        nullptr, // first start: the device manager has nothing to announce
        // a stored device that is not there: the device manager announces its attempt
        R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>)",
    };

    for (const char* stored : storedSetups)
    {
        SCOPED_TRACE (stored != nullptr ? stored : "no stored setup");
        auto* store = PropertiesFileManager::getInstance();
        store->clearSections();
        if (stored != nullptr)
            store->setSection (PropertiesFileManager::getSectionName (PropertiesFileManager::AudioDeviceSetup),
                               juce::parseXML (stored));
        auto* messages = ErrorMessageManager::getInstance();
        for (int id : { 2, 3, 4, 5 })
            messages->clear (id);

        ZephyneAudioService service;
        if (service.getDeviceManager().getCurrentAudioDevice() != nullptr)
            GTEST_SKIP() << "this machine has an audio device";
        int rebuilt = 0;
        service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
        ASSERT_TRUE (pumpUntil ("the graph wired without a device", [&rebuilt] { return rebuilt > 0; }));
        pump (300);

        EXPECT_EQ (rebuilt, 1);
        EXPECT_FALSE (service.getGraph().getConnections().empty());
        EXPECT_EQ (messages->getMessage().text, TRANS ("MSG_NoOutputDevice"));
        messages->clear (ErrorMessageManager::NoOutputDevice);
        EXPECT_EQ (messages->getMessage().text, TRANS ("MSG_NoInputDevice"));
    }
}

TEST (AudioServiceDevice, DestroyingTheServiceStoresTheDeviceSetup)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    storeDeviceSetup();
    {
        ZephyneAudioService service;
        ASSERT_NE (service.getDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (service.getInputDeviceName(), "system");
        PropertiesFileManager::getInstance()->clearSections();
    }
    const auto* stored = PropertiesFileManager::getInstance()->getSection (
        PropertiesFileManager::getSectionName (PropertiesFileManager::AudioDeviceSetup));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "DEVICESETUP");
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (stored->getIntAttribute ("audioDeviceRate"), 48000);
}

TEST (AudioServiceDevice, ADeviceOpenedLaterIsWiredOnceAndOneNeverOpenedLeavesTheSetupStored)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    const auto section = PropertiesFileManager::getSectionName (PropertiesFileManager::AudioDeviceSetup);

    // Never opened: the setup stays as stored, not replaced by the empty one of no device.
    storeDeviceSetup();
    const auto storedBefore = PropertiesFileManager::getInstance()->getSection (section)->toString();
    {
        ZephyneAudioService service (ZephyneAudioService::DeviceOpening::later);
        EXPECT_EQ (service.getDeviceManager().getCurrentAudioDevice(), nullptr);
        pump (300);
    }
    const auto* afterwards = PropertiesFileManager::getInstance()->getSection (section);
    ASSERT_NE (afterwards, nullptr);
    EXPECT_EQ (afterwards->toString(), storedBefore);

    // Opened once the rest is built: the stored device, one wiring, one engine.
    storeDeviceSetup();
    ZephyneAudioService service (ZephyneAudioService::DeviceOpening::later);
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    auto package = testsupport::identityPackage ({ 44100 });
    ASSERT_TRUE (service.setPupack (package.get()));
    pump (200);
    EXPECT_EQ (rebuilt, 0) << "nothing wired before the device opens";

    service.openStoredDevice();
    service.openStoredDevice(); // once only
    ASSERT_NE (service.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (service.getInputDeviceName(), "system");
    ASSERT_TRUE (pumpUntil ("the graph wired for the device", [&rebuilt] { return rebuilt > 0; }));
    pump (500);
    EXPECT_EQ (rebuilt, 1);
    EXPECT_EQ (service.getCurrentPupack(), package.get());
    EXPECT_EQ (larynthOf (service)->getEngineBlockSize(),
               ambrel::LarynthProcessor::computeEngineBlockSize (256, 48000.0, 44100.0));
}

TEST (AudioServiceDevice, RepeatedDeviceChangesAndModelChangesWhileAudioRuns)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    storeDeviceSetup();
    auto low = testsupport::identityPackage ({ 16000 });
    auto high = testsupport::identityPackage ({ 48000 });

    ZephyneAudioService service;
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));
    Metronome metronome (server.name);
    ASSERT_TRUE (metronome.ready);

    auto& manager = service.getDeviceManager();
    for (int round = 0; round < 8; ++round)
    {
        service.setPupack (round % 2 == 0 ? low.get() : high.get());
        metronome.connect();
        pump (100);

        const auto before = rebuilt;
        if (round % 2 == 0)
        {
            manager.closeAudioDevice();
            manager.restartLastAudioDevice();
        }
        else
        {
            // Another channel selection: the device reopens with the background off.
            auto setup = manager.getAudioDeviceSetup();
            setup.inputChannels.setRange (0, 4, round % 4 == 1 ? false : true);
            setup.inputChannels.setBit (0);
            setup.useDefaultInputChannels = false;
            EXPECT_EQ (manager.setAudioDeviceSetup (setup, true), juce::String());
        }
        ASSERT_TRUE (pumpUntil ("the graph rebuilt after the device change", [&] { return rebuilt > before; }))
            << "round " << round;
        pump (100);
        EXPECT_EQ (service.getCurrentPupack(), round % 2 == 0 ? low.get() : high.get());
    }
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (pumpUntil ("the engine built after the last change",
                            [&] { return larynthOf (service)->getEngine().isReady(); }));
}

// On JACK the device's active inputs are the ports something is connected to, whoever made the
// connection: the framework restarts the device with the new channels and announces the change.
TEST (AudioServiceDevice, ConnectionsOtherProgramsMakeKeepTheVoiceOnItsChannel)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    auto* store = PropertiesFileManager::getInstance();
    store->clearSections();
    testsupport::storeJackDeviceSetup (*store);
    // Only the second capture port, as the voice.
    store->getSection (PropertiesFileManager::getSectionName (PropertiesFileManager::AudioDeviceSetup))
        ->setAttribute ("audioDeviceInChans", "10");
    store->getSection (PropertiesFileManager::getSectionName (PropertiesFileManager::AudioRoutingSetup))
        ->setAttribute ("BGMLeft", -1);

    ZephyneAudioService service;
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));
    auto& manager = service.getDeviceManager();
    const auto client = serviceClient (server.name);
    auto activeInputs = [&manager] { return manager.getCurrentAudioDevice()->getActiveInputChannels(); };
    // Connects or disconnects a capture port and waits for the device to follow, and for the
    // graph to have been rebuilt that many times in all; then a while longer, in which nothing
    // more may happen.
    // Rebuilds are counted from the take's start: under load the device's opening may announce
    // itself more than once before that.
    int base = 0;
    auto connect = [&] (const char* verb, int capture, int rebuilds)
    {
        const auto before = activeInputs();
        EXPECT_EQ (run ({ verb, "-s", server.name, "system:capture_" + std::to_string (capture),
                          client + ":in_" + std::to_string (capture) }),
                   0);
        EXPECT_TRUE (pumpUntil ("the device's active inputs to follow the connection",
                                [&] { return activeInputs() != before && rebuilt - base >= rebuilds; }));
        pump (300);
    };
    ASSERT_EQ (activeInputs().toString (2), "10");
    ASSERT_EQ (service.getRouting().voice, 0);

    Metronome metronome (server.name);
    ASSERT_TRUE (metronome.ready);
    ASSERT_EQ (run ({ "jack_connect", "-s", server.name, "metro:600_bpm", client + ":in_2" }), 0);
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());
    service.setRecordingDirectory (folder.getFullPathName());
    service.getProcessorNode (ProcessorType::NoiseGate)->getProcessor()->getParameters()[0]->setValue (0.0f);
    pump (300);
    ASSERT_TRUE (service.startRecording());
    ASSERT_TRUE (pumpUntil ("a second of the take on disk", [&folder] { return takeSeconds (folder) >= 1.0; }));
    base = rebuilt - 1;

    // A port above the voice's: same positions, so the graph and the take carry on.
    connect ("jack_connect", 4, 1);
    EXPECT_EQ (activeInputs().toString (2), "1010");
    EXPECT_EQ (rebuilt - base, 1);
    EXPECT_EQ (service.getRouting().voice, 0);
    EXPECT_TRUE (service.isRecording());
    EXPECT_TRUE (
        pumpUntil ("two seconds and more of the take on disk", [&folder] { return takeSeconds (folder) >= 2.2; }));
    service.stopRecording();
    {
        auto reader = openWav (folder.getChildFile (ZephyneAudioService::createRecordingFileName()));
        ASSERT_NE (reader, nullptr);
        EXPECT_GT (reader->lengthInSamples, 48000 * 2);
        juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        // Clicks every 100 ms, before and after the connection.
        for (int start = 0; start + 9600 <= b.getNumSamples(); start += 9600)
            EXPECT_GT (b.getMagnitude (0, start, 9600), 0.05f) << "at " << start;
    }

    // A port below it: the voice moves along to stay on the second capture port.
    connect ("jack_connect", 1, 2);
    EXPECT_EQ (activeInputs().toString (2), "1011");
    EXPECT_EQ (rebuilt - base, 2);
    EXPECT_EQ (service.getRouting().voice, 1);
    EXPECT_TRUE (service.isVoiceInputConnected());

    // The voice's own port: nothing takes its place.
    ASSERT_EQ (run ({ "jack_disconnect", "-s", server.name, "metro:600_bpm", client + ":in_2" }), 0);
    connect ("jack_disconnect", 2, 3);
    EXPECT_EQ (activeInputs().toString (2), "1001");
    EXPECT_EQ (rebuilt - base, 3);
    EXPECT_EQ (service.getRouting().voice, -1);
    EXPECT_FALSE (service.isVoiceInputConnected());
    folder.deleteRecursively();
}

// The JACK server killed during a take: the take ends reported, its file keeps what was recorded
// with a header that claims no more, and with the server back no take starts on the dead device.
TEST (AudioServiceDevice, ATakeEndsReportedWhenTheServerDiesAndNoneStartsOnTheDeadDevice)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    storeDeviceSetup();
    const auto folder = testsupport::temporaryFolder ("parlune-takes");

    ZephyneAudioService service;
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    juce::Array<juce::File> interrupted;
    service.onRecordingInterrupted = [&interrupted] (const juce::File& take) { interrupted.add (take); };
    ASSERT_TRUE (pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));

    service.setRecordingDirectory (folder.getFullPathName());
    ASSERT_TRUE (service.startRecording());
    ASSERT_TRUE (pumpUntil ("a second of the take on disk", [&folder] { return takeSeconds (folder) >= 1.0; }));
    const auto take = folder.getChildFile (ZephyneAudioService::createRecordingFileName());

    auto* device = service.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    const auto recorder = service.getProcessorNode (ProcessorType::AudioRecorder);
    const int rebuiltBeforeTheEnd = rebuilt;
    server.kill();

    // The device closes on JACK's thread, and stays the current one; what the device manager
    // posts about it waits for the message loop. Until then the graph stands, its recorder still
    // prepared and the folder writable: the closed device is all that is left to refuse a take.
    ASSERT_TRUE (testsupport::waitUntil ("the device closed by the server's end", [device] { return ! device->isOpen(); }));
    ASSERT_EQ (rebuilt, rebuiltBeforeTheEnd);
    ASSERT_EQ (service.getProcessorNode (ProcessorType::AudioRecorder), recorder);
    ASSERT_TRUE (folder.hasWriteAccess());
    EXPECT_FALSE (service.startRecording());

    EXPECT_TRUE (pumpUntil ("the take reported ended", [&interrupted] { return ! interrupted.isEmpty(); }));
    EXPECT_EQ (interrupted, juce::Array<juce::File> { take });
    EXPECT_FALSE (service.isRecording());
    const auto claim = testsupport::readWavHeaderClaim (take);
    EXPECT_TRUE (claim.claimsNoMoreThanTheFileHolds()) << claim;
    EXPECT_GE (claim.seconds (48000), 0.9) << claim;

    // JACK's device does not open again when its server is back, and nothing is posted about it.
    ASSERT_TRUE (server.restart());
    EXPECT_FALSE (service.startRecording());
    EXPECT_FALSE (service.isRecording());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false), juce::Array<juce::File> { take });

    service.onRecordingInterrupted = nullptr;
    folder.deleteRecursively();
}
