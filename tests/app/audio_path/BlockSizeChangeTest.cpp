// Devices that change their block size under the running graph: a fake device that passes
// blocks of any size the test chooses, and JACK's dummy backend resized with jack_bufsize while
// audio flows. Nothing may be written past a buffer (the sanitizer stage runs these), and the
// sound goes on.
#include "audio/LevelMeterProcessor.h"
#include "audio/ZephyneAudioService.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::ServiceOnFakeDevice;

namespace
{
// A voice-like tone on the voice input only, continuing across blocks.
struct Tone
{
    double rate = 48000.0;
    long position = 0;

    juce::AudioBuffer<float> next (int samples)
    {
        juce::AudioBuffer<float> block (4, samples);
        block.clear();
        for (int i = 0; i < samples; ++i, ++position)
            block.setSample (0, i, 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * (double) position / rate));
        return block;
    }
};

float rms (const juce::AudioBuffer<float>& b) { return b.getRMSLevel (0, 0, b.getNumSamples()); }

bool finiteWithinFullScale (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! (std::fabs (b.getSample (c, i)) <= 1.0f))
                return false;
    return true;
}
} // namespace

TEST (BlockSizeChange, BlocksOfAnySizeGoThroughAndTheGraphFollowsTheDevice)
{
    ServiceOnFakeDevice card;
    ASSERT_TRUE (card.open (48000.0, 256));
    auto& graph = card.service.getGraph();
    Tone tone;

    // Plays blocks of the size until the voice is heard at the outputs.
    auto playsAt = [&] (int samples) -> ::testing::AssertionResult
    {
        for (int n = 0; n < 400; ++n)
        {
            const auto out = card.process (tone.next (samples));
            if (! finiteWithinFullScale (out))
                return ::testing::AssertionFailure() << "out of range at " << samples;
            if (rms (out) > 0.05f)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "silent in blocks of " << samples;
    };
    ASSERT_TRUE (playsAt (256));

    struct Step
    {
        const char* what;
        int reported;            // the size the device reports from now on
        std::vector<int> blocks; // the blocks it passes before the graph follows
    };
    const Step steps[] = {
        { "grows eightfold, as jack_bufsize 2048 does", 2048, { 2048, 2048 } },
        { "shrinks to 64", 64, { 64, 64, 64 } },
        { "grows by an odd amount between sizes", 480, { 480, 2048 + 17, 1 } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        card.device()->changeBufferSizeOnItsOwn (step.reported);

        // Before the graph is prepared again every block is cut into prepared-size pieces.
        for (auto samples : step.blocks)
        {
            const auto out = card.process (tone.next (samples));
            EXPECT_TRUE (finiteWithinFullScale (out));
        }
        ASSERT_TRUE (testsupport::pumpUntil ("the graph prepared for " + std::to_string (step.reported),
                                             [&] { return graph.getBlockSize() == step.reported; }));
        EXPECT_TRUE (playsAt (step.reported));
        EXPECT_EQ (card.service.getDeviceManager().getCurrentAudioDevice(), card.device()) << "reopened";
    }

    // A new rate reopens the device; the graph is rebuilt for it and plays.
    const auto rebuilds = card.rebuilds;
    ASSERT_TRUE (card.open (44100.0, 480));
    EXPECT_GT (card.rebuilds, rebuilds);
    EXPECT_EQ (graph.getSampleRate(), 44100.0);
    tone.rate = 44100.0;
    EXPECT_TRUE (playsAt (480));
    card.device()->changeBufferSizeOnItsOwn (2048);
    EXPECT_TRUE (finiteWithinFullScale (card.process (tone.next (2048))));
    ASSERT_TRUE (
        testsupport::pumpUntil ("the graph prepared for 2048 at 44100", [&] { return graph.getBlockSize() == 2048; }));
    EXPECT_TRUE (playsAt (2048));
}

// On JACK's dummy device the period changes as a patchbay changes it, while a client plays into
// the voice input and records the output.
TEST (BlockSizeChange, JackPeriodChangesWhileAudioFlows)
{
    testsupport::JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    auto* store = ambrel::PropertiesFileManager::getInstance();
    store->clearSections();
    testsupport::storeJackDeviceSetup (*store);

    ambrel::ZephyneAudioService service;
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (testsupport::pumpUntil ("the first graph", [&] { return rebuilt > 0; }));
    auto& meter = dynamic_cast<ambrel::LevelMeterProcessor&> (
        *service.getProcessorNode (ProcessorType::OutputMeter)->getProcessor());

    std::vector<float> period (480);
    for (size_t i = 0; i < period.size(); ++i)
        period[i] = 0.3f * (float) std::sin (2.0 * M_PI * (double) i / 480.0 * 4.0);
    testsupport::JackVoiceClient voice (period, 0);
    ASSERT_TRUE (voice.isActive());
    ASSERT_TRUE (voice.connectPorts (voice.voicePort(), "Parlune:in_1"));

    for (int size : { 64, 2048, 128, 1024, 64, 2048, 256 })
    {
        SCOPED_TRACE (size);
        ASSERT_EQ (testsupport::run ({ "jack_bufsize", std::to_string (size) }), 0);
        ASSERT_TRUE (testsupport::pumpUntil ("the graph prepared for the period",
                                             [&] { return service.getGraph().getBlockSize() == size; }));
        meter.peakLevel.store (0.0f);
        ASSERT_TRUE (testsupport::pumpUntil ("the voice at the output meter",
                                             [&]
                                             {
                                                 const auto peak = meter.peakLevel.load();
                                                 return peak > 0.05f && peak <= 1.0f;
                                             }));
    }
}
