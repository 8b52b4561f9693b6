// Devices that change their block size under the running graph: a fake device that passes
// blocks of any size the test chooses, and JACK's dummy backend resized with jack_bufsize while
// audio flows. Nothing may be written past a buffer (the sanitizer stage runs these), and the
// sound goes on, fading out and in around each preparation for a new size.
#include "audio/LevelMeterProcessor.h"
#include "audio/ZephyneAudioService.h"
#include "package/Pupack.h"
#include "resources/EmbeddedResources.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/InPlaceOfTheFeeder.h"
#include "tests/support/JackTestSupport.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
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

namespace
{
// The service with its device feeder in reach, for a stand-in.
struct ServiceWithFeeder : ambrel::ZephyneAudioService
{
    using AudioService::feeder;
};

// A JACK dummy server of the test's own (48000 Hz, 256 samples) and the service playing on it.
struct ServiceOnJack
{
    // The first graph is built from the message loop, once the device has announced itself.
    ServiceOnJack()
    {
        service.onGraphRebuilt = [this] { ++rebuilt; };
    }
    ~ServiceOnJack() { service.onGraphRebuilt = nullptr; }

    ::testing::AssertionResult started()
    {
        if (! server.isRunning())
            return ::testing::AssertionFailure() << server.whyNotRunning();
        return testsupport::pumpUntil ("the first graph", [this] { return rebuilt > 0; });
    }

    ambrel::LevelMeterProcessor& outputMeter()
    {
        return dynamic_cast<ambrel::LevelMeterProcessor&> (
            *service.getProcessorNode (ProcessorType::OutputMeter)->getProcessor());
    }

    testsupport::JackDummyServer server;
    struct StoredSetup
    {
        StoredSetup()
        {
            auto* store = ambrel::PropertiesFileManager::getInstance();
            store->clearSections();
            testsupport::storeJackDeviceSetup (*store);
        }
    } storedSetup; // before the service, which reads it
    ServiceWithFeeder service;
    int rebuilt = 0;
};
} // namespace

// On JACK's dummy device the period changes as a patchbay changes it, while a client plays into
// the voice input and records the output.
TEST (BlockSizeChange, JackPeriodChangesWhileAudioFlows)
{
    ServiceOnJack jack;
    ASSERT_TRUE (jack.started());
    auto& service = jack.service;
    auto& meter = jack.outputMeter();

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

namespace
{
// In the feeder's place: records one input and the first output of every device block, as the
// program takes and gives them.
class RecordedBlocks final : public testsupport::InPlaceOfTheFeeder
{
public:
    RecordedBlocks (ServiceWithFeeder& service, int channel, size_t capacity)
        : InPlaceOfTheFeeder (service.getDeviceManager(), service.feeder)
        , inputChannel (channel)
        , input (capacity)
        , output (capacity)
    {
        takePlace();
    }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        InPlaceOfTheFeeder::audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples,
                                                              context);
        if (! recording.load() || numInputs <= inputChannel || numOutputs < 1)
            return;
        const auto start = written.load();
        const auto count = std::min ((size_t) numSamples, input.size() - start);
        std::copy_n (inputs[inputChannel], count, input.begin() + (long) start);
        std::copy_n (outputs[0], count, output.begin() + (long) start);
        written.store (start + count);
    }

    void start() { recording.store (true); }
    // What was recorded; the recording stops.
    size_t stop()
    {
        recording.store (false);
        return written.load();
    }

    const int inputChannel;
    std::vector<float> input, output;

private:
    std::atomic<bool> recording { false };
    std::atomic<size_t> written { 0 };
};

// What the output shows around period changes, against the input it came from. On a loaded
// machine the server now and then leaves out a client's cycle, and the tone at the input jumps to
// another point of its cycle: a step there passes on to the output unchanged, and is the
// server's, counted apart.
struct Seam
{
    float largestStep = 0.0f;
    size_t stepAt = 0;
    int inputJumps = 0;
    std::vector<size_t> silences; // runs of two or more zero samples at the output while the input sounded
    // Around each such run, the largest change of the output's level from one millisecond to the
    // next, as a fraction of its peak: a fade of 5 ms changes it by a fifth of a steady level and
    // by a third of the converted voice's, a cut into or out of the silence by nearly all of it.
    float largestLevelChange = 0.0f;
    size_t levelChangeAt = 0;
};

Seam seamOf (const std::vector<float>& in, const std::vector<float>& out, size_t length, float ownStep)
{
    Seam s;
    std::vector<std::pair<size_t, size_t>> runs; // first and last zero
    size_t run = 0;
    bool inputSounded = false;
    for (size_t i = 1; i < length; ++i)
    {
        run = out[i] == 0.0f ? run + 1 : 0;
        inputSounded = run > 0 && (inputSounded || in[i] != 0.0f);
        if (run >= 2 && inputSounded && (i + 1 == length || out[i + 1] != 0.0f))
        {
            s.silences.push_back (run);
            runs.emplace_back (i + 1 - run, i);
        }

        if (std::fabs (in[i] - in[i - 1]) > 1.01f * ownStep)
        {
            ++s.inputJumps;
            continue;
        }
        if (const auto step = std::fabs (out[i] - out[i - 1]); step > s.largestStep)
        {
            s.largestStep = step;
            s.stepAt = i;
        }
    }

    constexpr size_t millisecond = 48, around = 10 * millisecond;
    float peak = 0.0f;
    for (size_t i = 0; i < length; ++i)
        peak = std::max (peak, std::fabs (out[i]));
    auto levelAt = [&] (size_t start)
    {
        float level = 0.0f;
        for (size_t i = start; i < std::min (length, start + millisecond); ++i)
            level = std::max (level, std::fabs (out[i]));
        return level;
    };
    for (const auto& [first, last] : runs)
        for (const auto edge : { first, last + 1 })
            for (size_t at = std::max (edge, around + millisecond) - around; at < std::min (length, edge + around); ++at)
                if (const auto change = std::fabs (levelAt (at) - levelAt (at - millisecond)) / peak;
                    change > s.largestLevelChange)
                {
                    s.largestLevelChange = change;
                    s.levelChangeAt = at;
                }
    return s;
}
} // namespace

// A steady tone while the period goes 256 -> 512 -> 128 -> 256, with a voice model chosen: the
// output fades out before each preparation for the new size and in after it, and the silence
// between is reported. On the background input the tone comes out as it went in, and the output
// never steps much more than the tone does itself. Through the voice conversion it is no sine, but
// the converted voice must still only fade into and out of a silence: the engine built for the new
// size takes over inside the faded-out gap, not while the voice still sounds.
TEST (BlockSizeChange, JackPeriodChangesFadeOutAndIn)
{
    struct Case
    {
        const char* input;
        int channel; // the device input recorded
        std::vector<const char*> ports;
        bool sineAtTheOutput;
    };
    const Case cases[] = {
        { "background", 2, { "Parlune:in_3", "Parlune:in_4" }, true },
        { "voice", 0, { "Parlune:in_1" }, false },
    };

    // 11 whole cycles of 440 Hz in 1200 samples at 48 kHz, half full scale, played in a loop.
    constexpr float amplitude = 0.5f;
    std::vector<float> period (1200);
    for (size_t i = 0; i < period.size(); ++i)
        period[i] = amplitude * (float) std::sin (2.0 * M_PI * 440.0 * (double) i / 48000.0);
    const auto ownStep = 2.0f * (float) M_PI * 440.0f / 48000.0f * amplitude;

    const auto table = embeddedResources();
    const auto packages = scanBySuffix (table, ".ppc");
    ASSERT_FALSE (packages.empty());
    int packageSize = 0;
    const auto* packageData = table.fetch (packages.front(), packageSize);
    ASSERT_NE (packageData, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        ServiceOnJack jack;
        ASSERT_TRUE (jack.started());
        auto& service = jack.service;
        // The engine's build is the costliest part of a preparation.
        Pupack package (packageData, (std::size_t) packageSize, false);
        ASSERT_TRUE (service.setPupack (&package));

        RecordedBlocks blocks (service, c.channel, 48000 * 30);
        testsupport::JackVoiceClient source (period, 0);
        ASSERT_TRUE (source.isActive());
        for (const auto* port : c.ports)
            ASSERT_TRUE (source.connectPorts (source.voicePort(), port));
        auto& meter = jack.outputMeter();
        auto toneAtTheOutput = [&]
        {
            meter.peakLevel.store (0.0f);
            return testsupport::pumpUntil ("the tone at the output",
                                           [&] { return meter.peakLevel.load() > (c.sineAtTheOutput ? 0.45f : 0.05f); });
        };
        ASSERT_TRUE (toneAtTheOutput());

        blocks.start();
        for (int size : { 512, 128, 256 })
        {
            SCOPED_TRACE (size);
            ASSERT_EQ (testsupport::run ({ "jack_bufsize", std::to_string (size) }), 0);
            ASSERT_TRUE (testsupport::pumpUntil ("the graph prepared for the period",
                                                 [&] { return service.getGraph().getBlockSize() == size; }));
            ASSERT_TRUE (toneAtTheOutput());
        }
        const auto length = blocks.stop();

        const auto seam = seamOf (blocks.input, blocks.output, length, ownStep);
        if (c.sineAtTheOutput)
        {
            EXPECT_LE (seam.largestStep, 1.5f * ownStep) << "at sample " << seam.stepAt << " of " << length;
            EXPECT_EQ (seam.silences.size(), 3u) << "one silence between fades per preparation";
        }
        EXPECT_GE (seam.silences.size(), 3u);
        EXPECT_LE (seam.largestLevelChange, 0.5f) << "a cut near sample " << seam.levelChangeAt;
        std::string gaps;
        for (auto run : seam.silences)
            gaps += (gaps.empty() ? "" : " ") + std::to_string (run);
        std::cout << c.input << ": silences between the fades, in samples at 48 kHz: " << gaps
                  << " (the server left out " << seam.inputJumps << " cycles of the tone's client)" << std::endl;
        ::testing::Test::RecordProperty (std::string ("silences_") + c.input, gaps);
    }
}
