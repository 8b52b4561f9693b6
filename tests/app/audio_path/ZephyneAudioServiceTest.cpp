/*
 * Tests the audio service on its own, with no real device: how the graph is wired from the routing
 * and the device's channel counts, the levels through the voice path, when a package's engine is
 * built, what survives a device change, the mute, bypass and state callbacks, the device page
 * factory, how package values map to parameters, the defaults read from empty or partial stored
 * sections, the stored form of the settings, and recording across a device change. The fixture
 * clears two shared singletons before each test, the properties store and the message manager, so
 * every service starts as on a first start. Static helpers stand in for the device: one rebuilds
 * the graph, one runs audio through it, and one lists its connections as strings.
 */
#include "audio/ZephyneAudioService.h"
#include "audio/LarynthProcessor.h"
#include "audio/ReverbProcessor.h"
#include "services/ErrorMessageManager.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/TestVoicePackages.h"
#include "tests/support/WavReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

using ambrel::ErrorMessageManager;
using ambrel::PropertiesFileManager;
using ambrel::ZephyneAudioService;

namespace
{
// Indexed by the ProcessorType value, so the order must match the enum: connections() names node t
// with typeNames[t], and entries 12 and 13 are the device input and output nodes.
const char* typeNames[] = { "InputMeter",    "VoiceMute",   "MonoToStereo", "Larynth",    "Reverb",
                            "NoiseGate",     "OffsetGain",  "Ducking",      "BGMMute",    "Mixer",
                            "AudioRecorder", "OutputMeter", "AudioInput",   "AudioOutput" };

// Shorthand for the store's section name, used as the key for getSection and setSection.
juce::String section (PropertiesFileManager::Section s) { return PropertiesFileManager::getSectionName (s); }

// The text shown for one message id alone.
juce::String messageText (int id)
{
    // Clears ids 0 to 7 so that getMessage returns the posted id's text and no other pending
    // message's. It then clears the id again, so the manager is left with none of the eight.
    auto* m = ErrorMessageManager::getInstance();
    for (int i = 0; i < 8; ++i)
        m->clear (i);
    m->post (id);
    auto text = m->getMessage().text;
    m->clear (id);
    return text;
}

// The singletons outlive each test, so SetUp empties them; the first-start test depends on an
// empty properties store.
class AudioServiceTest : public testing::Test
{
protected:
    // Without clearSections a service would restore whatever the previous test saved, and the
    // defaults test would fail.
    void SetUp() override
    {
        PropertiesFileManager::getInstance()->clearSections();
        for (int i = 0; i < 8; ++i)
            ErrorMessageManager::getInstance()->clear (i);
    }

    // Stands in for the device: the graph gets the device's channel counts, the service rebuilds
    // as on a device announcement, and the graph is prepared as the player would.
    static void rebuild (ZephyneAudioService& s, int inputs, int outputs, double rate = 48000, int block = 256)
    {
        // The device is closed, so the rebuild runs with no device open; the wiring test clears
        // the input and output device messages this leaves.
        s.getDeviceManager().closeAudioDevice();
        // The channel counts set here are the ones the rebuild wires against, e.g. 4 inputs and 2
        // outputs give AudioInput.0 to .3 and AudioOutput.0 and .1.
        s.getGraph().setPlayConfigDetails (inputs, outputs, rate, block);
        // Calls the change listener directly with the device manager as the source, just as the
        // manager announces a device change.
        s.changeListenerCallback (&s.getDeviceManager());
        // Prepared only after the rebuild, so every node the rebuild created is prepared at the
        // given rate and block.
        s.getGraph().prepareToPlay (rate, block);
    }

    // Runs the channels through the graph in blocks; returns the graph's outputs.
    static juce::AudioBuffer<float> process (ZephyneAudioService& s, const juce::AudioBuffer<float>& input,
                                             int block = 256)
    {
        auto& graph = s.getGraph();
        // processBlock uses one buffer for both inputs and outputs, so it needs as many channels
        // as the larger count; input channels beyond those given stay zero.
        const int channels = juce::jmax (graph.getTotalNumInputChannels(), graph.getTotalNumOutputChannels());
        juce::AudioBuffer<float> io (channels, input.getNumSamples());
        io.clear();
        for (int c = 0; c < juce::jmin (channels, input.getNumChannels()); ++c)
            io.copyFrom (c, 0, input, c, 0, input.getNumSamples());
        juce::MidiBuffer midi;
        // Each view aliases io, so the graph writes its outputs in place. With 48000 samples and
        // 256-sample blocks there are 187 full blocks and a last block of 128.
        for (int pos = 0; pos < io.getNumSamples(); pos += block)
        {
            juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), channels, pos,
                                           juce::jmin (block, io.getNumSamples() - pos));
            graph.processBlock (view, midi);
        }
        return io;
    }

    // A set of strings, so the comparison ignores order and any duplicate connection counts once;
    // a node not among the 14 types is named "?".
    static std::set<std::string> connections (ZephyneAudioService& s)
    {
        std::set<std::string> result;
        auto nameOf = [&s] (juce::AudioProcessorGraph::NodeID id) -> std::string
        {
            for (int t = 0; t < 14; ++t)
                if (auto node = s.getProcessorNode ((ProcessorType) t); node != nullptr && node->nodeID == id)
                    return typeNames[t];
            return "?";
        };
        for (const auto& c : s.getGraph().getConnections())
            result.insert (nameOf (c.source.nodeID) + "." + std::to_string (c.source.channelIndex) + ">"
                           + nameOf (c.destination.nodeID) + "." + std::to_string (c.destination.channelIndex));
        return result;
    }

    // dynamic_cast gives null when the node holds another processor class, and the callers
    // dereference the result without checking.
    template <typename P>
    static P* processor (ZephyneAudioService& s, ProcessorType t)
    {
        return dynamic_cast<P*> (s.getProcessorNode (t)->getProcessor());
    }

    // getValue is the normalised value from 0 to 1, not the value in the parameter's own unit.
    static float parameter (ZephyneAudioService& s, ProcessorType t, int index)
    {
        return s.getProcessorNode (t)->getProcessor()->getParameters()[index]->getValue();
    }

    static void setParameter (ZephyneAudioService& s, ProcessorType t, int index, float value)
    {
        s.getProcessorNode (t)->getProcessor()->getParameters()[index]->setValue (value);
    }

    // RMS from sample `from` to the end; the tests pass n / 2 to skip the start-up part of the
    // run.
    static double rms (const juce::AudioBuffer<float>& b, int channel, int from)
    {
        return b.getRMSLevel (channel, from, b.getNumSamples() - from);
    }
};

// The connections the wiring has whatever the routing and device: the voice chain from the input
// meter through gate, engine, offset gain, mute and mono-to-stereo into the reverb and mixer
// inputs 0 and 1; the input meter keying ducking channel 2; the background through ducking and its
// mute into mixer inputs 2 and 3; and the mixer feeding the recorder and the output meter.
const std::set<std::string> routingFree = {
    "Mixer.0>AudioRecorder.0",  "Mixer.1>AudioRecorder.1",    "Mixer.0>OutputMeter.0",   "Mixer.1>OutputMeter.1",
    "InputMeter.0>Ducking.2",   "InputMeter.0>NoiseGate.0",   "NoiseGate.0>Larynth.0",   "Larynth.0>OffsetGain.0",
    "OffsetGain.0>VoiceMute.0", "VoiceMute.0>MonoToStereo.0", "MonoToStereo.0>Reverb.0", "MonoToStereo.1>Reverb.1",
    "Reverb.0>Mixer.0",         "Reverb.1>Mixer.1",           "Ducking.0>BGMMute.0",     "BGMMute.0>Mixer.2",
    "Ducking.1>BGMMute.1",      "BGMMute.1>Mixer.3",
};
} // namespace

TEST_F (AudioServiceTest, WiringFollowsTheRoutingAndTheDevice)
{
    // Routing fields are voice, background left, background right and the stereo flag; -1 or an
    // input beyond the device's count leaves that input unwired.
    struct Row
    {
        const char* name;
        int inputs, outputs;
        AudioRouting routing;
        std::set<std::string> routed; // connections beyond the routing-free ones
        bool voice, left, right;
    };
    // The mixer reaches the device only when it has two outputs; the one-output row leaves these
    // out.
    const std::set<std::string> toDevice = { "Mixer.0>AudioOutput.0", "Mixer.1>AudioOutput.1" };
    auto with = [&toDevice] (std::set<std::string> s)
    {
        s.insert (toDevice.begin(), toDevice.end());
        return s;
    };
    // With stereo 0 the left background input feeds both ducking channels, e.g. { 0, 2, 3, 0 }
    // wires AudioInput.2 to Ducking.0 and .1; with stereo 1 each side has its own. With 2 inputs,
    // { 2, 0, 5, 1 } loses the voice and the right side, so only AudioInput.0 reaches Ducking.0
    // and the background counts as connected.
    const Row rows[] = {
        { "voice -1", 4, 2, { -1, -1, -1, 0 }, with ({}), false, false, false },
        { "voice only", 4, 2, { 0, -1, -1, 0 }, with ({ "AudioInput.0>InputMeter.0" }), true, false, false },
        { "mono background",
          4,
          2,
          { 0, 2, 3, 0 },
          with ({ "AudioInput.0>InputMeter.0", "AudioInput.2>Ducking.0", "AudioInput.2>Ducking.1" }),
          true,
          true,
          true },
        { "stereo background",
          4,
          2,
          { 1, 2, 3, 1 },
          with ({ "AudioInput.1>InputMeter.0", "AudioInput.2>Ducking.0", "AudioInput.3>Ducking.1" }),
          true,
          true,
          true },
        { "left == right",
          4,
          2,
          { 0, 1, 1, 1 },
          with ({ "AudioInput.0>InputMeter.0", "AudioInput.1>Ducking.0", "AudioInput.1>Ducking.1" }),
          true,
          true,
          true },
        { "beyond the active inputs", 2, 2, { 2, 0, 5, 1 }, with ({ "AudioInput.0>Ducking.0" }), false, true, false },
        { "one-output device", 1, 1, { 0, -1, -1, 0 }, { "AudioInput.0>InputMeter.0" }, true, false, false },
    };

    ZephyneAudioService service;
    int routingCalls = 0;
    service.onRoutingChanged = [&routingCalls] { ++routingCalls; };
    // Read before the loop, since messageText clears the messages it touches.
    const auto noRouting = messageText (ErrorMessageManager::NoVoiceInputRouting);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Assigned before the rebuild, which reads the routing when it wires the graph.
        service.getRouting() = row.routing;
        // Reset per row: each rebuild must announce the routing exactly once.
        routingCalls = 0;
        rebuild (service, row.inputs, row.outputs);

        auto expected = routingFree;
        expected.insert (row.routed.begin(), row.routed.end());
        EXPECT_EQ (connections (service), expected);
        EXPECT_EQ (service.isVoiceInputConnected(), row.voice);
        EXPECT_EQ (service.isBGMInputConnected(), row.left || row.right);
        EXPECT_EQ (routingCalls, 1);

        // Device messages aside, only the routing message may remain.
        ErrorMessageManager::getInstance()->clear (ErrorMessageManager::NoInputDevice);
        ErrorMessageManager::getInstance()->clear (ErrorMessageManager::NoOutputDevice);
        // The no-voice-routing message remains exactly when the voice input is unwired.
        EXPECT_EQ (ErrorMessageManager::getInstance()->getMessage().text, row.voice ? juce::String() : noRouting);
    }
}

TEST_F (AudioServiceTest, VoicePathLevelsMuteBypassAndDucking)
{
    ZephyneAudioService service;
    service.getRouting() = { 0, 2, 3, 1 };
    rebuild (service, 4, 2);

    // Dry-only reverb at unity dry gain; the gate fully open; the engine bypassed.
    setParameter (service, ProcessorType::Reverb, 0, 0.5f);
    setParameter (service, ProcessorType::Reverb, 1, 0.0f);
    setParameter (service, ProcessorType::NoiseGate, 0, 0.0f);
    // Here each setter returns the state it leaves, e.g. setLarynthBypassed (false) returns false
    // further down.
    EXPECT_TRUE (service.setLarynthBypassed (true));

    constexpr int n = 48000;
    juce::AudioBuffer<float> impulse (4, n);
    // A faint floor keeps the gate open, so the impulse meets no attack ramp.
    impulse.clear();
    for (int i = 0; i < n; ++i)
        impulse.setSample (0, i, 1.0e-4f);
    impulse.setSample (0, n / 2, 1.0f);
    auto out = process (service, impulse);
    // The mono voice is halved onto each side: the impulse of 1.0 gives 0.5, and the 1e-4 floor,
    // halved too, stays within the 2e-4 tolerance.
    EXPECT_NEAR (out.getMagnitude (0, 0, n), 0.5f, 2e-4f);
    EXPECT_NEAR (out.getMagnitude (1, 0, n), 0.5f, 2e-4f);

    // Bypassed, the voice goes through unconverted: a tone comes out at half level on both sides.
    juce::AudioBuffer<float> tone (4, n);
    tone.clear();
    for (int i = 0; i < n; ++i)
        tone.setSample (0, i, 0.4f * (float) std::sin (2 * M_PI * 440 * i / 48000.0));
    out = process (service, tone);
    // From the middle on, past the start of the run; the halving holds for a steady tone as well
    // as for the impulse.
    EXPECT_NEAR (rms (out, 0, n / 2), 0.5 * rms (tone, 0, n / 2), 1e-3);
    EXPECT_NEAR (rms (out, 1, n / 2), 0.5 * rms (tone, 0, n / 2), 1e-3);

    // Mute silences voice and background alike, exactly, once its 5 ms ramp is over.
    juce::AudioBuffer<float> both (tone);
    // The tone also goes onto background inputs 2 and 3, so the mute is judged on both paths.
    for (int c : { 2, 3 })
        both.copyFrom (c, 0, tone, 0, 0, n);
    EXPECT_TRUE (service.setMute (true));
    out = process (service, both);
    // 240 samples is the 5 ms ramp at 48 kHz; getMagnitude covers all channels from there to the
    // end.
    EXPECT_EQ (out.getMagnitude (240, n - 240), 0.0f);
    // Unmuted again, so the background is heard in the ducking check that follows.
    EXPECT_FALSE (service.setMute (false));

    // The voice keys the ducking even with the voice muted: the background drops to STRONG.
    EXPECT_TRUE (service.setVoiceMute (true));
    setParameter (service, ProcessorType::Ducking, 0, 1.0f);
    const auto undisturbed = rms (tone, 0, n / 2);
    const auto ducked = rms (process (service, both), 0, n / 2);
    // 0.025 is the background at 2.5 % of its input level, about −32 dB, with the voice's mute
    // taking no part in the keying.
    EXPECT_NEAR (ducked / undisturbed, 0.025, 0.001);
}

// The saved model is handed over at start, before the device's first announcement wires the path:
// it waits for the wiring, which builds its engine once, for the device.
TEST_F (AudioServiceTest, ModelHandedOverBeforeTheFirstWiringIsBuiltOnceForTheDevice)
{
    // A package whose engine supports only 16 kHz, so the engine runs at a rate other than the
    // device's.
    auto package = testsupport::identityPackage ({ 16000 });
    testsupport::CapturedDiagnostics diagnostics;
    // Counts that line in the captured output; each engine build writes it once.
    const auto builds = [&diagnostics] { return diagnostics.countOut ("mSilence = 25\n"); };

    ZephyneAudioService service;
    EXPECT_TRUE (service.setPupack (package.get()));
    EXPECT_EQ (service.getCurrentPupack(), package.get());
    // No graph is wired yet, so the hand-over is stored without building an engine.
    EXPECT_EQ (builds(), 0);

    rebuild (service, 2, 2, 48000, 480);
    auto* larynth = processor<ambrel::LarynthProcessor> (service, ProcessorType::Larynth);
    EXPECT_EQ (larynth->getCurrentPupack(), package.get());
    // 480 device samples at 48 kHz are 480 × 16000 / 48000 = 160 samples at the engine's 16 kHz.
    EXPECT_EQ (larynth->getEngineBlockSize(), 160);
    EXPECT_TRUE (larynth->getEngine().isReady());
    EXPECT_EQ (builds(), 1) << "the graph's preparation keeps the engine the wiring built";

    // Wired, a hand-over builds at once.
    auto other = testsupport::identityPackage ({ 44100 });
    EXPECT_TRUE (service.setPupack (other.get()));
    EXPECT_EQ (builds(), 2);
    EXPECT_EQ (service.getCurrentPupack(), other.get());
    // `other` is destroyed before the service, so the service is handed null first and holds no
    // pointer to it.
    EXPECT_TRUE (service.setPupack (nullptr));
}

TEST_F (AudioServiceTest, DeviceChangeKeepsModelValuesAndReverbProgram)
{
    auto package = testsupport::identityPackage ({ 16000 });
    ZephyneAudioService service;
    int rebuilt = 0, routed = 0, state = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    service.onRoutingChanged = [&routed] { ++routed; };
    service.onStateChanged = [&state] { ++state; };
    service.getRouting() = { 0, -1, -1, 0 };
    rebuild (service, 2, 2, 48000, 480);

    EXPECT_TRUE (service.setPupack (package.get()));
    service.setCoefficientGV (0.3f);
    service.setOffsetDecibel (-6.0f);
    service.setLarynthBypassed (true);
    service.setMute (true);
    auto* reverb = processor<ReverbProcessor> (service, ProcessorType::Reverb);
    // Program 3 and then 0, so program 0 is applied through a change of program rather than left
    // as loaded.
    reverb->setCurrentProgram (3);
    reverb->setCurrentProgram (0);
    setParameter (service, ProcessorType::Reverb, 1, 0.7f);
    // Program 0 sets parameter 2 to 0.4; the rebuild must apply it again in full.
    ASSERT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 2), 0.4f);

    auto* oldLarynth = processor<ambrel::LarynthProcessor> (service, ProcessorType::Larynth);
    rebuilt = routed = state = 0;
    // A new device rate and block, so the engine node is rebuilt and its block recomputed.
    rebuild (service, 4, 2, 44100, 512);

    auto* larynth = processor<ambrel::LarynthProcessor> (service, ProcessorType::Larynth);
    EXPECT_NE (larynth, oldLarynth);
    EXPECT_EQ (service.getCurrentPupack(), package.get());
    EXPECT_EQ (larynth->getModelSampleRate(), 16000);
    // 512 × 16000 / 44100 ≈ 185.8, which comes out as 185.
    EXPECT_EQ (larynth->getEngineBlockSize(), 185);
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Larynth, 2), 0.3f);
    // −6 dB on the offset scale gives 0.25, on the same linear mapping as in the package values
    // test.
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::OffsetGain, 0), 0.25f);
    EXPECT_TRUE (service.getProcessorNode (ProcessorType::Larynth)->isBypassed());
    EXPECT_TRUE (service.getProcessorNode (ProcessorType::OffsetGain)->isBypassed());
    EXPECT_EQ (parameter (service, ProcessorType::VoiceMute, 0), 1.0f);
    EXPECT_EQ (parameter (service, ProcessorType::BGMMute, 0), 1.0f);
    EXPECT_EQ (processor<ReverbProcessor> (service, ProcessorType::Reverb)->getCurrentProgram(), 0);
    // Program 0 applied in full, not left at the parameter defaults.
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 2), 0.4f);
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 3), 0.1f);
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 4), 0.5f);
    // The level set after the program outlives the rebuild; reapplying program 0 does not reset
    // it.
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 1), 0.7f);
    EXPECT_EQ (rebuilt, 1);
    EXPECT_EQ (routed, 1);
    // A device change announces one rebuild and one routing change, but no state change.
    EXPECT_EQ (state, 0);
}

TEST_F (AudioServiceTest, CallbacksAndMuteOperations)
{
    ZephyneAudioService service;
    int state = 0;
    service.onStateChanged = [&state] { ++state; };

    // The voice and background mutes alone do not fire onStateChanged; only the combined mute and
    // the bypass below do.
    EXPECT_TRUE (service.setVoiceMute (true));
    EXPECT_FALSE (service.setBGMMute (false));
    EXPECT_EQ (state, 0);

    EXPECT_TRUE (service.setMute (true));
    EXPECT_EQ (state, 1);
    // The combined mute also sets the background mute's parameter to 1.
    EXPECT_EQ (parameter (service, ProcessorType::BGMMute, 0), 1.0f);

    // toggleMute returns the state it leaves; two toggles bring the count from 1 to 3.
    EXPECT_FALSE (service.toggleMute());
    EXPECT_EQ (parameter (service, ProcessorType::BGMMute, 0), 0.0f);
    EXPECT_TRUE (service.toggleMute());
    EXPECT_EQ (state, 3);

    // The conversion and the package's offset gain are bypassed together, and un-bypassed
    // together, whoever asks.
    const auto flags = [&service]
    {
        return std::pair { service.getProcessorNode (ProcessorType::Larynth)->isBypassed(),
                           service.getProcessorNode (ProcessorType::OffsetGain)->isBypassed() };
    };
    EXPECT_TRUE (service.setLarynthBypassed (true));
    EXPECT_EQ (flags(), std::pair (true, true));
    EXPECT_FALSE (service.setLarynthBypassed (false));
    EXPECT_EQ (flags(), std::pair (false, false));
    // Two bypass changes, each one state change, take the count from 3 to 5.
    EXPECT_EQ (state, 5);

    // Out-of-range types reach the input meter; 12 and 13 are the device nodes.
    EXPECT_EQ (service.getProcessorNode ((ProcessorType) 42), service.getProcessorNode (ProcessorType::InputMeter));
    EXPECT_EQ (service.getProcessorNode ((ProcessorType) -1), service.getProcessorNode (ProcessorType::InputMeter));
    EXPECT_NE (service.getProcessorNode (ProcessorType::AudioInput), nullptr);
    EXPECT_NE (service.getProcessorNode (ProcessorType::AudioOutput),
               service.getProcessorNode (ProcessorType::AudioInput));
}

TEST_F (AudioServiceTest, DevicePageComesFromTheInstalledFactory)
{
    ZephyneAudioService service;
    // With no factory installed, the page is JUCE's device selector component.
    EXPECT_NE (dynamic_cast<juce::AudioDeviceSelectorComponent*> (service.createDeviceSelector().get()), nullptr);

    ZephyneAudioService* askedBy = nullptr;
    // The factory is handed the service that asks, and whatever it returns is the page.
    service.setDeviceSelectorFactory (
        [&askedBy] (ZephyneAudioService& s)
        {
            askedBy = &s;
            return std::make_unique<juce::Label> ("page");
        });
    auto page = service.createDeviceSelector();
    EXPECT_EQ (askedBy, &service);
    ASSERT_NE (dynamic_cast<juce::Label*> (page.get()), nullptr);
    EXPECT_EQ (page->getName(), "page");
}

TEST_F (AudioServiceTest, PackageValuesReachTheirParameters)
{
    ZephyneAudioService service;
    // Linear over ±12 dB and clamped: normalised = (dB + 12) / 24, e.g. −3 dB gives 9 / 24 =
    // 0.375, and ±30 dB stop at 1 and 0.
    const std::pair<float, float> offsets[] = { { 0.0f, 0.5f },    { 12.0f, 1.0f }, { -12.0f, 0.0f }, { 6.0f, 0.75f },
                                                { -3.0f, 0.375f }, { 30.0f, 1.0f }, { -30.0f, 0.0f } };
    for (const auto& [decibels, normalised] : offsets)
    {
        service.setOffsetDecibel (decibels);
        EXPECT_FLOAT_EQ (parameter (service, ProcessorType::OffsetGain, 0), normalised) << decibels;
    }
    for (float gv : { 0.0f, 0.35f, 1.0f })
    {
        // The coefficient reaches engine parameter 2 unchanged.
        service.setCoefficientGV (gv);
        EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Larynth, 2), gv);
    }

    // Through the view model's interface, as the selection hands a package over.
    auto package = testsupport::identityPackage ({ 44100 });
    // Called through the VoiceModelOutput base, the interface the selection uses to hand a package
    // over.
    ambrel::VoiceModelOutput& output = service;
    EXPECT_TRUE (output.setPupack (package.get()));
    EXPECT_EQ (service.getCurrentPupack(), package.get());
    EXPECT_TRUE (output.setPupack (nullptr));
    EXPECT_EQ (service.getCurrentPupack(), nullptr);
}

TEST_F (AudioServiceTest, FirstStartAndMissingAttributeDefaults)
{
    {
        // With the store empty, the service starts from the built-in values: routing unwired,
        // reverb program 1.
        ZephyneAudioService service;
        EXPECT_EQ (service.getProcessorSetup(), ProcessorSetup {});
        EXPECT_EQ (service.getRouting(), (AudioRouting { -1, -1, -1, 0 }));
        EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 1), 0.1f);
        EXPECT_EQ (processor<ReverbProcessor> (service, ProcessorType::Reverb)->getCurrentProgram(), 1);
        EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 2), 0.6f); // "ROOM M"
        EXPECT_EQ (parameter (service, ProcessorType::NoiseGate, 0), 0.0f);
        EXPECT_EQ (service.getRecordingDirectory(),
                   juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    }

    // Nothing restored and nothing chosen: the device section is written empty.
    auto* store = PropertiesFileManager::getInstance();
    // After the first service is destroyed, the parameter section is in the store and the device
    // section is not.
    EXPECT_EQ (store->getSection (section (PropertiesFileManager::AudioDeviceSetup)), nullptr);
    EXPECT_NE (store->getSection (section (PropertiesFileManager::AudioProcessorParameters)), nullptr);
    // An empty PROCESSORSETUP: every attribute is missing, so each value takes its default.
    store->setSection (section (PropertiesFileManager::AudioProcessorParameters),
                       std::make_unique<juce::XmlElement> ("PROCESSORSETUP"));
    // Stored under another tag: the Voice attribute is still read, and the missing ones take their
    // defaults.
    auto routingElement = std::make_unique<juce::XmlElement> ("OTHERTAG");
    routingElement->setAttribute ("Voice", 1);
    store->setSection (section (PropertiesFileManager::AudioRoutingSetup), std::move (routingElement));
    auto recorder = std::make_unique<juce::XmlElement> ("RECORDERSETUP");
    // An empty Directory falls back to the documents folder.
    recorder->setAttribute ("Directory", "");
    store->setSection (section (PropertiesFileManager::AudioRecorderSetup), std::move (recorder));

    ZephyneAudioService service;
    const auto& setup = service.getProcessorSetup();
    EXPECT_FLOAT_EQ (setup.reverbLevel, 0.3f);
    EXPECT_EQ (setup.reverbProgram, 0);
    EXPECT_FLOAT_EQ (setup.noiseGateLevel, 0.5f);
    EXPECT_FLOAT_EQ (setup.voiceOffsetGainLevel, 0.5f);
    EXPECT_FLOAT_EQ (setup.voiceLarynthCoefficientGV, 1.0f);
    // Program 0 applied in full sets parameter 2 to 0.4.
    EXPECT_FLOAT_EQ (parameter (service, ProcessorType::Reverb, 2), 0.4f); // "ROOM S" in full
    // A missing stereo flag reads -1, which counts as stereo.
    EXPECT_EQ (service.getRouting(), (AudioRouting { 1, -1, -1, -1 }));
    EXPECT_EQ (service.getRecordingDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

TEST_F (AudioServiceTest, SettingsRoundTripInTheStoredForm)
{
    auto* store = PropertiesFileManager::getInstance();
    // Characters that are unusual in file names, to show the path is stored and restored
    // unchanged.
    const juce::String folder = "/tmp/Parlune recordings: a*b?<c>";
    ProcessorSetup saved;
    {
        ZephyneAudioService service;
        service.getRouting() = { 0, 2, 3, 1 };
        service.setRecordingDirectory (folder);
        service.setMute (true);
        setParameter (service, ProcessorType::Ducking, 0, 0.5f);
        processor<ReverbProcessor> (service, ProcessorType::Reverb)->setCurrentProgram (3);
        setParameter (service, ProcessorType::Reverb, 1, 0.5f);
        setParameter (service, ProcessorType::NoiseGate, 0, 0.25f);
        service.setLarynthBypassed (true);
        service.setCoefficientGV (0.75f);
        service.setOffsetDecibel (6.0f);
        setParameter (service, ProcessorType::Mixer, 1, 0.0f);
        // Writes the sections into the store singleton, which the reloaded service reads below.
        service.saveProperties();
        saved = service.getProcessorSetup();

        const auto* e = store->getSection (section (PropertiesFileManager::AudioProcessorParameters));
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->getTagName(), "PROCESSORSETUP");
        const std::pair<const char*, const char*> texts[] = {
            { "VoiceMuteState", "1.0" },
            { "BGMMuteState", "1.0" },
            { "DuckingChoice", "5.0e-1" },
            { "ReverbLevel", "5.0e-1" },
            { "ReverbProgram", "3" },
            { "VoiceLarynthBypass", "1.0" },
            { "VoiceLarynthCoefficientGV", "7.5e-1" },
            { "VoiceOffsetGainLevel", "7.5e-1" },
            { "NoiseGateLevel", "2.5e-1" },
            { "MixerInputBLevel", "0.0" },
            { "MixerOutputLevel", "1.0" },
        };
        // Exactly these eleven attributes, in this order, in the store's number format, e.g. 0.5
        // written as "5.0e-1".
        ASSERT_EQ (e->getNumAttributes(), 11);
        for (int i = 0; i < 11; ++i)
        {
            EXPECT_EQ (e->getAttributeName (i), texts[i].first);
            EXPECT_EQ (e->getAttributeValue (i), texts[i].second) << texts[i].first;
        }

        const auto* r = store->getSection (section (PropertiesFileManager::AudioRoutingSetup));
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->toString (juce::XmlElement::TextFormat().withoutHeader()).trim(),
                   R"(<ROUTINGSETUP Voice="0" BGMLeft="2" BGMRight="3" BGMInputAsStereo="1"/>)");
        const auto* d = store->getSection (section (PropertiesFileManager::AudioRecorderSetup));
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->getTagName(), "RECORDERSETUP");
        EXPECT_EQ (d->getStringAttribute ("Directory"), folder);
    }

    // A second service in the same process restores from the same singleton store.
    ZephyneAudioService reloaded;
    EXPECT_EQ (reloaded.getProcessorSetup(), saved);
    EXPECT_EQ (reloaded.getRouting(), (AudioRouting { 0, 2, 3, 1 }));
    EXPECT_EQ (reloaded.getRecordingDirectory().getFullPathName(), folder);
    EXPECT_TRUE (reloaded.getProcessorNode (ProcessorType::Larynth)->isBypassed());
    EXPECT_TRUE (reloaded.getProcessorNode (ProcessorType::OffsetGain)->isBypassed());
    EXPECT_FLOAT_EQ (parameter (reloaded, ProcessorType::OffsetGain, 0), 0.75f);
}

TEST_F (AudioServiceTest, RelativeRecordingFolderIsRefusedAndTheSetOneKept)
{
    const juce::String folder = "/tmp/Parlune takes";
    ZephyneAudioService service;
    EXPECT_TRUE (service.setRecordingDirectory (folder));

    // Relative and empty paths are refused, and the folder set before is kept.
    for (const char* path : { "takes", "./takes", "../takes", "" })
    {
        EXPECT_FALSE (service.setRecordingDirectory (path)) << path;
        EXPECT_EQ (service.getRecordingDirectory().getFullPathName(), folder) << path;
    }

    service.saveProperties();
    const auto* e = PropertiesFileManager::getInstance()->getSection (
        section (PropertiesFileManager::AudioRecorderSetup));
    ASSERT_NE (e, nullptr);
    // The saved folder is the absolute one set before the refusals.
    EXPECT_EQ (e->getStringAttribute ("Directory"), folder);
}

TEST_F (AudioServiceTest, RecordingFolderAndDeviceChangeDuringATake)
{
    juce::TemporaryFile temporary;
    // The temporary file's path is used as a fresh directory.
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());

    testsupport::ServiceOnFakeDevice card;
    auto& service = card.service;
    int state = 0;
    service.onStateChanged = [&state] { ++state; };
    juce::Array<juce::File> interrupted;
    service.onRecordingInterrupted = [&interrupted] (const juce::File& take) { interrupted.add (take); };
    ASSERT_TRUE (card.open (48000, 256));
    // Gate fully open, so the recorded tone is not cut.
    setParameter (service, ProcessorType::NoiseGate, 0, 0.0f);
    const auto recordingText = messageText (ErrorMessageManager::Recording);
    auto* messages = ErrorMessageManager::getInstance();
    auto clearDeviceMessages = [messages]
    {
        // Clears ids 2 to 4, so that getMessage shows only what the recording posts or leaves.
        for (int id : { 2, 3, 4 })
            messages->clear (id);
    };

    // A folder that is not there fails visibly, with no caution and no file.
    service.setRecordingDirectory (folder.getChildFile ("missing").getFullPathName());
    clearDeviceMessages();
    // A folder that does not exist makes startRecording fail without a message, without a state
    // change and without creating the folder.
    EXPECT_FALSE (service.startRecording());
    EXPECT_FALSE (service.isRecording());
    EXPECT_EQ (messages->getMessage().text, juce::String());
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    EXPECT_EQ (state, 0);

    service.setRecordingDirectory (folder.getFullPathName());
    ASSERT_TRUE (service.startRecording());
    EXPECT_EQ (state, 1);
    EXPECT_EQ (messages->getMessage().text, recordingText);
    // The expected take: the file name createRecordingFileName gives, inside the folder set.
    const auto file = folder.getChildFile (ZephyneAudioService::createRecordingFileName());
    EXPECT_TRUE (file.existsAsFile());

    // Less than the writer's FIFO holds, so nothing is dropped however slow the disk.
    juce::AudioBuffer<float> tone (4, 16384);
    tone.clear();
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (2 * M_PI * 440 * i / 48000.0));
    for (int start = 0; start < tone.getNumSamples(); start += 256)
        card.process (juce::AudioBuffer<float> (tone.getArrayOfWritePointers(), 4, start, 256));

    // The device changes mid-take: the take ends complete and the user is told.
    ASSERT_TRUE (card.open (44100, 512));
    EXPECT_FALSE (service.isRecording());
    EXPECT_EQ (state, 2);
    EXPECT_EQ (interrupted, juce::Array<juce::File> { file });
    clearDeviceMessages();
    EXPECT_EQ (messages->getMessage().text, juce::String());

    const auto reader = testsupport::openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    // All 16384 samples were written at the rate the take began with.
    EXPECT_EQ (reader->lengthInSamples, 16384);

    // The next take follows the device.
    ASSERT_TRUE (service.startRecording());
    card.process (juce::AudioBuffer<float> (tone.getArrayOfWritePointers(), 4, 0, 512));
    service.stopRecording();
    // The name is taken already, so the second take gets "(2)" before its extension.
    const auto next = testsupport::openWav (folder.getChildFile (file.getFileNameWithoutExtension() + "(2).wav"));
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->sampleRate, 44100);
    EXPECT_EQ (interrupted.size(), 1) << "a take the user stops is not reported";
    // `interrupted` is destroyed before `card`, so the callback that adds to it is removed first.
    service.onRecordingInterrupted = nullptr;
    folder.deleteRecursively();
}
