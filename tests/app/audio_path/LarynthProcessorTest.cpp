// The voice-conversion processor: engine rate and block size, hand-over,
// odd block sizes, bypass and a hand-over racing the audio thread.
#include <gtest/gtest.h>

#include "audio/LarynthProcessor.h"
#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/ProcessBlock.h"
#include "tests/support/TestVoicePackages.h"
#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace
{
// Keeps the engine's build messages out of the test output.
struct QuietDiagnostics
{
    QuietDiagnostics()
    {
        orvik::diag::setSink ([] (orvik::diag::Stream, const char*, void*) {}, nullptr);
    }
    ~QuietDiagnostics() { orvik::diag::setSink (nullptr, nullptr); }
};

juce::AudioBuffer<float> sine (int samples, double rate, double frequency, int offset = 0)
{
    juce::AudioBuffer<float> buffer (1, samples);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i,
                          0.5f
                              * static_cast<float> (
                                  std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (offset + i) / rate)));
    return buffer;
}

using testsupport::process;

struct Voice
{
    Voice (double rate, int block) { processor.setPlayConfigDetails (1, 1, rate, block); }

    QuietDiagnostics quiet;
    ambrel::LarynthProcessor processor;
};
} // namespace

TEST (LarynthProcessor, ParametersInIndexOrder)
{
    ambrel::LarynthProcessor voice;
    const std::tuple<const char*, const char*, float> rows[] = {
        { "NoiseGateOnOff", "Noise Gate Enable", 1.0f },
        { "NoiseGateLevel", "Noise Gate Level", 0.0f },
        { "GVCoefficient", "GV coefficient", 1.0f },
        { "AdaptiveLimiterOnOff", "Adaptive Limiter Enable", 0.0f },
    };

    ASSERT_EQ (voice.getParameters().size(), 4);
    EXPECT_EQ (voice.getName(), "");
    for (int i = 0; i < 4; ++i)
    {
        const auto& [id, name, value] = rows[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (voice.getParameters()[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), id);
        EXPECT_EQ (p->getName (100), name);
        EXPECT_EQ (p->getValue(), value) << id;
    }
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (voice.getParameters()[0]), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (voice.getParameters()[3]), nullptr);
}

TEST (LarynthProcessor, EngineRateIsTheFirstSupportedRate)
{
    const std::pair<std::vector<double>, double> cases[] = {
        { {}, 44100.0 },
        { { 16000.0, 44100.0, 48000.0 }, 16000.0 },
        { { 44100.0, 48000.0 }, 44100.0 },
        { { 48000.0 }, 48000.0 },
    };
    for (const auto& [rates, expected] : cases)
        EXPECT_EQ (ambrel::LarynthProcessor::chooseEngineRate (rates), expected) << rates.size();
}

TEST (LarynthProcessor, EngineBlockSizeTable)
{
    struct Case
    {
        double device;
        int block;
        double model;
        int engine;
    };
    const Case cases[] = {
        { 48000.0, 480, 16000.0, 160 }, { 48000.0, 480, 44100.0, 441 }, { 48000.0, 480, 48000.0, 480 },
        { 48000.0, 512, 16000.0, 170 }, { 48000.0, 512, 44100.0, 470 }, { 48000.0, 512, 48000.0, 512 },
        { 44100.0, 441, 16000.0, 160 }, { 44100.0, 512, 44100.0, 512 }, { 44100.0, 512, 48000.0, 557 },
        { 44100.0, 512, 16000.0, 185 }, { 48000.0, 0, 44100.0, 0 },     { 0.0, 512, 44100.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ambrel::LarynthProcessor::computeEngineBlockSize (c.block, c.device, c.model), c.engine)
            << c.device << " / " << c.block << " / " << c.model;
}

// The hand-over picks the rate from the package and builds the engine for the device.
TEST (LarynthProcessor, HandOverBuildsForThePackagesFirstRate)
{
    struct Case
    {
        std::vector<int> rates;
        double engineRate;
        int engineBlock;
        bool ready;
    };
    const Case cases[] = {
        { { 16000, 44100 }, 16000.0, 160, true },
        { { 44100 }, 44100.0, 441, true },
        { { 48000 }, 48000.0, 480, true },
        { {}, 44100.0, 441, false }, // opens, supports no rate: the build fails
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rates.size());
        Voice v (48000.0, 480);
        auto package = testsupport::identityPackage (c.rates);
        ASSERT_EQ (package->getPrivate()->getError(), 0);

        v.processor.setPupack (package.get());

        EXPECT_EQ (v.processor.getCurrentPupack(), package.get());
        EXPECT_EQ (v.processor.getModelSampleRate(), c.engineRate);
        EXPECT_EQ (v.processor.getEngineBlockSize(), c.engineBlock);
        EXPECT_EQ (v.processor.getEngine().getSampleRate(), c.engineRate);
        EXPECT_EQ (v.processor.getEngine().isReady(), c.ready);

        auto block = sine (480, 48000.0, 300.0);
        const juce::AudioBuffer<float> original (block);
        process (v.processor, block);
        if (! c.ready)
        {
            // Not ready: the engine passes, and only the resampling touches the voice.
            EXPECT_GT (block.getRMSLevel (0, 100, 380), 0.2f);
        }
        else
        {
            EXPECT_EQ (block.getMagnitude (0, 0, 480), 0.0f) << "a fresh build starts silent";
        }
        v.processor.setPupack (nullptr);
        EXPECT_EQ (v.processor.getCurrentPupack(), nullptr);
    }
}

// The graph prepares a node right after the hand-over that built its engine for the same device:
// that engine stands, as does one built ahead for the preparation. Another rate, block size,
// package or on/off setting builds anew.
TEST (LarynthProcessor, PreparingForWhatTheEngineWasBuiltForKeepsIt)
{
    Voice v (48000.0, 480);
    auto package = testsupport::identityPackage ({ 44100 });
    auto other = testsupport::identityPackage ({ 44100 });
    testsupport::CapturedDiagnostics diagnostics;
    const auto builds = [&diagnostics] { return diagnostics.countOut ("mSilence = 25\n"); };

    v.processor.setPupack (package.get());
    ASSERT_EQ (builds(), 1);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        int builds;
        int engineBlockSize = 0; // of the engine the blocks play after the step; 0: not looked at
    };
    const Step steps[] = {
        { "the same device", [&] { v.processor.prepareToPlay (48000.0, 480); }, 0 },
        { "another rate", [&] { v.processor.prepareToPlay (44100.0, 480); }, 1 },
        { "another block size", [&] { v.processor.prepareToPlay (44100.0, 256); }, 1, 256 },
        { "the same again", [&] { v.processor.prepareToPlay (44100.0, 256); }, 0, 256 },
        // Built ahead, an engine waits for its preparation while the current one plays on.
        { "built ahead for another size", [&] { v.processor.buildAhead (44100.0, 512); }, 1, 256 },
        { "built ahead again for it", [&] { v.processor.buildAhead (44100.0, 512); }, 0, 256 },
        { "the preparation it was built for", [&] { v.processor.prepareToPlay (44100.0, 512); }, 0, 512 },
        { "built ahead for the current size", [&] { v.processor.buildAhead (44100.0, 512); }, 0, 512 },
        { "built ahead, then prepared for another size",
          [&]
          {
              v.processor.buildAhead (44100.0, 128);
              v.processor.prepareToPlay (44100.0, 256);
          },
          2, 256 },
        { "built ahead, then another package, then the preparation",
          [&]
          {
              v.processor.buildAhead (44100.0, 128);
              v.processor.setPupack (other.get());
              v.processor.prepareToPlay (44100.0, 128);
          },
          3, 128 },
        { "a hand-over of the same package", [&] { v.processor.setPupack (package.get()); }, 1 },
        { "another package", [&] { v.processor.setPupack (other.get()); }, 1 },
        { "the limiter turned on since",
          [&]
          {
              v.processor.getParameters()[3]->setValue (1.0f);
              auto block = sine (256, 44100.0, 200.0);
              process (v.processor, block);
              v.processor.prepareToPlay (44100.0, 256);
          },
          1 },
        { "and then the same", [&] { v.processor.prepareToPlay (44100.0, 256); }, 0 },
    };

    for (const auto& step : steps)
    {
        const int before = builds();
        step.change();
        EXPECT_EQ (builds() - before, step.builds) << step.name;
        EXPECT_TRUE (v.processor.getEngine().isReady()) << step.name;
        if (step.engineBlockSize != 0)
        {
            EXPECT_EQ (v.processor.getEngineBlockSize(), step.engineBlockSize) << step.name;
        }
    }
    EXPECT_TRUE (v.processor.getEngine().isAdaptiveLimiterEnabled());
}

// Without a model the voice leaves resampled to 44100 Hz and back, otherwise as it came.
TEST (LarynthProcessor, NoModelResamplesAndReturnsTheVoice)
{
    Voice v (48000.0, 480);
    v.processor.setPupack (nullptr);
    ASSERT_EQ (v.processor.getEngineBlockSize(), 441);

    std::vector<float> in, out;
    for (int b = 0; b < 20; ++b)
    {
        auto block = sine (480, 48000.0, 200.0, b * 480);
        in.insert (in.end(), block.getReadPointer (0), block.getReadPointer (0) + 480);
        process (v.processor, block);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 480);
    }

    // The interpolators delay the voice by a few samples; past that it matches closely.
    float best = 1.0f;
    for (int lag = 0; lag < 12; ++lag)
    {
        float worst = 0.0f;
        for (size_t i = 2000; i < in.size() - 20; ++i)
            worst = std::max (worst, std::abs (out[i + static_cast<size_t> (lag)] - in[i]));
        best = std::min (best, worst);
    }
    EXPECT_LT (best, 0.01f);
}

TEST (LarynthProcessor, BlocksPassUnchangedBeforeAnyHandOverOrWithoutPreparation)
{
    QuietDiagnostics quiet;
    ambrel::LarynthProcessor prepared;
    prepared.setPlayConfigDetails (1, 1, 48000.0, 480);
    prepared.prepareToPlay (48000.0, 480); // no hand-over yet: no engine rate
    EXPECT_EQ (prepared.getEngineBlockSize(), 0);

    ambrel::LarynthProcessor unprepared;
    unprepared.setPupack (nullptr); // no device rate or block size yet

    for (auto* p : { &prepared, &unprepared })
    {
        auto block = sine (480, 48000.0, 440.0);
        const juce::AudioBuffer<float> original (block);
        process (*p, block);
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (block.getSample (0, i), original.getSample (0, i));
    }
}

// Blocks of other sizes than prepared stay within their own length and keep the voice.
TEST (LarynthProcessor, BlocksShorterAndLongerThanPrepared)
{
    Voice v (48000.0, 480);
    v.processor.setPupack (nullptr);

    int offset = 0;
    for (const auto samples : { 480, 100, 1500, 7, 480, 2000 })
    {
        // Guard samples after the block show any write past its end.
        juce::AudioBuffer<float> storage (1, samples + 64);
        storage.clear();
        auto block = sine (samples, 48000.0, 200.0, offset);
        storage.copyFrom (0, 0, block, 0, 0, samples);
        juce::FloatVectorOperations::fill (storage.getWritePointer (0, samples), 7.0f, 64);

        juce::AudioBuffer<float> view (storage.getArrayOfWritePointers(), 1, samples);
        process (v.processor, view);

        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (storage.getSample (0, samples + i), 7.0f) << samples;
        EXPECT_LE (view.getMagnitude (0, 0, samples), 0.6f) << samples;
        offset += samples;
    }
}

// Double-precision blocks, longer than prepared here, take the single-precision path.
TEST (LarynthProcessor, DoublePrecisionBlocksMatchSinglePrecision)
{
    Voice single (48000.0, 480), twice (48000.0, 480);
    single.processor.setPupack (nullptr);
    twice.processor.setPupack (nullptr);

    for (const auto samples : { 480, 1000 })
    {
        auto block = sine (samples, 48000.0, 300.0);
        juce::AudioBuffer<double> wide (1, samples);
        for (int i = 0; i < samples; ++i)
            wide.setSample (0, i, block.getSample (0, i));

        process (single.processor, block);
        juce::MidiBuffer midi;
        twice.processor.processBlock (wide, midi);

        for (int i = 0; i < samples; ++i)
            ASSERT_EQ (wide.getSample (0, i), static_cast<double> (block.getSample (0, i))) << samples << " at " << i;
    }
}

// The node's bypass flag makes the graph skip processBlock: the voice passes
// bit for bit and parameters are not pushed into the engine.
TEST (LarynthProcessor, BypassedNodePassesExactly)
{
    QuietDiagnostics quiet;
    juce::AudioProcessorGraph graph;
    graph.setPlayConfigDetails (1, 1, 48000.0, 480);

    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    auto input = graph.addNode (std::make_unique<IO> (IO::audioInputNode));
    auto output = graph.addNode (std::make_unique<IO> (IO::audioOutputNode));
    auto node = graph.addNode (std::make_unique<ambrel::LarynthProcessor>());
    auto* voice = dynamic_cast<ambrel::LarynthProcessor*> (node->getProcessor());
    voice->setPlayConfigDetails (1, 1, 48000.0, 480);
    voice->setPupack (nullptr);
    ASSERT_TRUE (graph.addConnection ({ { input->nodeID, 0 }, { node->nodeID, 0 } }));
    ASSERT_TRUE (graph.addConnection ({ { node->nodeID, 0 }, { output->nodeID, 0 } }));
    node->setBypassed (true);
    graph.prepareToPlay (48000.0, 480);

    voice->getParameters()[2]->setValue (0.25f);

    juce::Random random (7);
    for (int b = 0; b < 4; ++b)
    {
        juce::AudioBuffer<float> block (1, 480);
        for (int i = 0; i < 480; ++i)
            block.setSample (0, i, random.nextFloat() - 0.5f);
        const juce::AudioBuffer<float> original (block);

        juce::MidiBuffer midi;
        graph.processBlock (block, midi);

        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (block.getSample (0, i), original.getSample (0, i));
    }
    EXPECT_EQ (voice->getEngine().getGvCoefficient(), 1.0);

    node->setBypassed (false);
    juce::AudioBuffer<float> block (1, 480);
    block.clear();
    juce::MidiBuffer midi;
    graph.processBlock (block, midi);
    EXPECT_EQ (voice->getEngine().getGvCoefficient(), 0.25);
    graph.releaseResources();
}

TEST (LarynthProcessor, ParametersReachTheEngineAtTheNextBlock)
{
    Voice v (48000.0, 480);
    v.processor.setPupack (nullptr);
    v.processor.getParameters()[0]->setValue (0.0f);
    v.processor.getParameters()[1]->setValue (0.5f);
    v.processor.getParameters()[2]->setValue (0.75f);
    v.processor.getParameters()[3]->setValue (1.0f);

    const auto& engine = v.processor.getEngine();
    EXPECT_TRUE (engine.isNoiseGateEnabled());

    auto block = sine (480, 48000.0, 200.0);
    process (v.processor, block);

    EXPECT_FALSE (engine.isNoiseGateEnabled());
    EXPECT_EQ (engine.getNoiseGateLevel(), 0.5);
    EXPECT_EQ (engine.getGvCoefficient(), 0.75);
    EXPECT_TRUE (engine.isAdaptiveLimiterEnabled());
}

// A hand-over and a dying processor on this thread while the audio thread
// processes blocks: nothing crashes and every block comes out whole and bounded.
TEST (LarynthProcessor, HandOverWhileAnotherThreadProcesses)
{
    QuietDiagnostics quiet;
    auto withModel = testsupport::identityPackage ({ 44100 });
    auto other = testsupport::identityPackage ({ 16000, 44100 });

    ambrel::LarynthProcessor live;
    live.setPlayConfigDetails (1, 1, 48000.0, 480);
    live.setPupack (withModel.get());

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> bounded { true };
    std::thread audio (
        [&]
        {
            int offset = 0;
            while (running.load())
            {
                auto block = sine (480, 48000.0, 220.0, offset);
                offset += 480;
                process (live, block);
                for (int i = 0; i < 480; ++i)
                    if (! std::isfinite (block.getSample (0, i)) || std::abs (block.getSample (0, i)) > 4.0f)
                        bounded.store (false);
                ++blocks;
            }
        });

    for (int round = 0; round < 4; ++round)
    {
        live.setPupack (round % 2 == 0 ? other.get() : nullptr);

        // A rebuilt graph builds its new engine while the old one may still run.
        auto incoming = std::make_unique<ambrel::LarynthProcessor>();
        incoming->setPlayConfigDetails (1, 1, 48000.0, 480);
        incoming->setPupack (withModel.get());
        incoming.reset();

        live.setPupack (withModel.get());
    }

    while (blocks.load() < 20)
        std::this_thread::yield();
    running.store (false);
    audio.join();

    EXPECT_TRUE (bounded.load());
    EXPECT_EQ (live.getCurrentPupack(), withModel.get());
}

// While a hand-over builds its engine, the audio thread goes on converting with the engine it
// has: the build stops in one of its own lines until blocks have come out meanwhile.
TEST (LarynthProcessor, BlocksGoOnWhileAHandOverBuilds)
{
    auto playing = testsupport::identityPackage ({ 44100 });
    auto next = testsupport::identityPackage ({ 48000 });
    ambrel::LarynthProcessor live;
    live.setPlayConfigDetails (1, 1, 48000.0, 480);

    struct Build
    {
        std::atomic<int>* blocks = nullptr;
        int blocksDuringBuild = -1;
    } build;
    std::atomic<int> blocks { 0 };
    std::atomic<float> loudestDuringBuild { 0.0f };
    std::atomic<bool> building { false }, running { true };
    build.blocks = &blocks;
    {
        QuietDiagnostics quiet;
        live.setPupack (playing.get());
    }
    orvik::diag::setSink (
        [] (orvik::diag::Stream, const char* text, void* context)
        {
            auto& b = *static_cast<Build*> (context);
            if (b.blocksDuringBuild >= 0 || std::string (text) != "Constractor has been done!\n")
                return;
            const int before = b.blocks->load();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
            while (b.blocks->load() < before + 10 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            b.blocksDuringBuild = b.blocks->load() - before;
        },
        &build);

    std::thread audio (
        [&]
        {
            for (int offset = 0; running.load(); offset += 480)
            {
                auto block = sine (480, 48000.0, 220.0, offset);
                process (live, block);
                if (building.load())
                    loudestDuringBuild = std::max (loudestDuringBuild.load(), block.getMagnitude (0, 0, 480));
                ++blocks;
            }
        });
    // Past the first engine's silent start.
    while (blocks.load() < 100)
        std::this_thread::yield();

    building = true;
    live.setPupack (next.get());
    building = false;
    running = false;
    audio.join();
    orvik::diag::setSink (nullptr, nullptr);

    EXPECT_GE (build.blocksDuringBuild, 10) << "the audio thread waited for the build";
    EXPECT_GT (loudestDuringBuild.load(), 0.2f) << "the playing engine went on converting";
    EXPECT_EQ (live.getModelSampleRate(), 48000.0);
}

// A tone, a silence long enough for the engine to rest in, and the tone again, in device blocks.
// While the engine rests, silent blocks skip the resamplers and the engine: the rest is zeros, and
// the tone comes back as strong as it first came out, fading in without a step.
TEST (LarynthProcessor, AToneAfterARestComesOutAsTheFirstDid)
{
    struct Case
    {
        int engineRate;
        int block;
    };
    const Case cases[] = { { 16000, 480 }, { 44100, 256 }, { 48000, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.engineRate);
        constexpr double rate = 48000.0;
        Voice v (rate, c.block);
        auto package = testsupport::identityPackage ({ c.engineRate });
        v.processor.setPupack (package.get());
        ASSERT_TRUE (v.processor.getEngine().isReady());

        const int tone = 24000, silence = 96000; // 0.5 s and 2 s
        std::vector<float> in ((size_t) (3 * tone + silence), 0.0f), out (in.size(), 0.0f);
        const auto toneAt = [&] (int start) {
            const auto t = sine (tone, rate, 220.0);
            std::copy (t.getReadPointer (0), t.getReadPointer (0) + tone, in.begin() + start);
        };
        toneAt (tone); // after a first silence the start-up silence falls in
        toneAt (2 * tone + silence);

        for (size_t at = 0; at < in.size(); at += (size_t) c.block)
        {
            const int n = (int) std::min ((size_t) c.block, in.size() - at);
            juce::AudioBuffer<float> block (1, n);
            block.copyFrom (0, 0, in.data() + at, n);
            process (v.processor, block);
            std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out.begin() + (long) at);
        }

        const auto level = [&] (int start, int length) {
            double sum = 0.0;
            for (int i = start; i < start + length; ++i)
                sum += (double) out[(size_t) i] * out[(size_t) i];
            return 10.0 * std::log10 (sum / length + 1e-30);
        };
        // The engine's start-up silence and one frame of latency are out by 0.2 s into each tone.
        const int settled = 9600, window = 4800;
        const int second = 2 * tone + silence;
        EXPECT_NEAR (level (second + settled, window), level (tone + settled, window), 0.5);
        EXPECT_GT (level (second + settled, window), -12.0) << "the tone came back";

        // Zeros through the second half of the rest.
        EXPECT_TRUE (std::all_of (out.begin() + 2 * tone + silence / 2, out.begin() + second,
                                  [] (float s) { return s == 0.0f; }));

        // The first samples after the rest rise gently (the wake's fade, no stale resampler state).
        int first = second;
        while (first < (int) out.size() && out[(size_t) first] == 0.0f)
            ++first;
        ASSERT_LT (first, second + settled) << "nothing came out after the rest";
        float largestStep = 0.0f;
        for (int i = first; i < first + 48; ++i)
            largestStep = std::max (largestStep, std::abs (out[(size_t) i] - out[(size_t) i - 1]));
        EXPECT_LT (largestStep, 0.02f);
    }
}

namespace
{
// A sine played through the processor block by block, the way the graph calls it: bypassed or
// not, in single or double precision. What came out, in order.
struct Playing
{
    Playing (Voice& v, bool wide)
        : voice (v)
        , doublePrecision (wide)
    {
    }

    void play (int samples, bool bypassed = false)
    {
        constexpr int block = 64;
        for (int done = 0; done < samples; done += block, fed += block)
        {
            auto b = sine (block, 48000.0, 440.0, fed);
            juce::MidiBuffer midi;
            if (bypassed)
            {
                voice.processor.processBlockBypassed (b, midi);
            }
            else if (doublePrecision)
            {
                juce::AudioBuffer<double> wide (1, block);
                for (int i = 0; i < block; ++i)
                    wide.setSample (0, i, b.getSample (0, i));
                voice.processor.processBlock (wide, midi);
                for (int i = 0; i < block; ++i)
                    b.setSample (0, i, (float) wide.getSample (0, i));
            }
            else
            {
                voice.processor.processBlock (b, midi);
            }
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + block);
        }
    }

    float largestStep (size_t from, size_t to) const
    {
        float largest = 0.0f;
        for (size_t i = std::max<size_t> (1, from); i < std::min (to, out.size()); ++i)
            largest = std::max (largest, std::abs (out[i] - out[i - 1]));
        return largest;
    }

    Voice& voice;
    bool doublePrecision;
    int fed = 0;
    std::vector<float> out;
};
} // namespace

// The first 20 ms after a change of engine. A new model's engine waits until the converted voice
// in play has faded out over 5 ms (one more block to take it up), and its own start-up silence
// follows; a preparation's engine, which comes while the device is silent, and one that follows
// no model are taken at once; and where the converted voice is not heard (a bypass that the
// change ends), the crossfade brings the new one in. Steps never pass 1.5 times the voices' own.
TEST (LarynthProcessor, AVoiceInPlayFadesOutBeforeTheNextModelsEngine)
{
    auto a = testsupport::identityPackage ({ 16000 });
    auto b = testsupport::identityPackage ({ 44100 });
    auto c = testsupport::identityPackage ({ 16000 });
    constexpr int fadeSamples = 240, block = 64;
    const float sineStep = 0.5f * (float) (2.0 * M_PI * 440.0 / 48000.0);

    struct Case
    {
        const char* name;
        Pupack* from;
        std::function<void (Playing&)> before; // after the first voice settled
        std::function<void (Playing&)> change;
        bool doublePrecision = false;
        bool bypassedAfter = false;
        int silentFrom = -1; // samples after the change from which all is zero; -1: never all zero
    };
    const Case cases[] = {
        { "another model", a.get(), {}, [&] (Playing& p) { p.voice.processor.setPupack (b.get()); }, false, false,
          fadeSamples },
        { "another model, double precision", a.get(), {},
          [&] (Playing& p) { p.voice.processor.setPupack (b.get()); }, true, false, fadeSamples },
        { "a model of the same engine rate", a.get(), {},
          [&] (Playing& p) { p.voice.processor.setPupack (c.get()); }, false, false, fadeSamples },
        { "two models within 5 ms", a.get(), {},
          [&] (Playing& p)
          {
              p.voice.processor.setPupack (b.get());
              p.play (2 * block);
              p.voice.processor.setPupack (c.get());
          },
          false, false, fadeSamples },
        { "no model after a model: the unconverted voice comes back", a.get(), {},
          [&] (Playing& p) { p.voice.processor.setPupack (nullptr); } },
        { "a model after none, as before", nullptr, {}, [&] (Playing& p) { p.voice.processor.setPupack (a.get()); },
          false, false, 0 },
        { "a preparation for another block size, as before", a.get(), {},
          [&] (Playing& p) { p.voice.processor.prepareToPlay (48000.0, 2 * block); }, false, false, 0 },
        { "a model that ends the bypass", a.get(), [] (Playing& p) { p.play (4800, true); },
          [&] (Playing& p) { p.voice.processor.setPupack (b.get()); } },
        { "a model while bypassed", a.get(), [] (Playing& p) { p.play (4800, true); },
          [&] (Playing& p) { p.voice.processor.setPupack (b.get()); }, false, true },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        Voice v (48000.0, block);
        v.processor.setPupack (k.from);
        v.processor.prepareToPlay (48000.0, block); // the engine stands; the crossfade is prepared
        Playing p (v, k.doublePrecision);
        p.play (24000); // past the first engine's start-up
        if (k.before)
            k.before (p);
        const auto own = std::max (sineStep, p.largestStep (p.out.size() - 4800, p.out.size()));
        const auto changed = p.out.size();
        k.change (p);
        p.play (960, k.bypassedAfter);
        p.play (24000 - 960); // and on, past any new start-up, converting
        const auto after = std::vector<float> (p.out.begin() + (long) changed, p.out.end());

        if (k.silentFrom == 0)
        {
            EXPECT_TRUE (std::all_of (after.begin(), after.begin() + 960, [] (float s) { return s == 0.0f; }));
            continue;
        }
        const auto ownAfter = p.largestStep (p.out.size() - 4800, p.out.size());
        EXPECT_LE (p.largestStep (changed, p.out.size()), 1.5f * std::max (own, ownAfter));
        const auto loudest = [&] (int from, int to)
        {
            float m = 0.0f;
            for (int i = from; i < to; ++i)
                m = std::max (m, std::abs (after[(size_t) i]));
            return m;
        };
        EXPECT_GT (loudest (0, block), 0.1f) << "the voice in play goes on into its fade";
        if (k.silentFrom > 0)
        {
            EXPECT_TRUE (std::all_of (after.begin() + k.silentFrom, after.begin() + 960,
                                      [] (float s) { return s == 0.0f; }));
            EXPECT_GT (loudest (block, 3 * block), 0.05f) << "faded, not cut";
        }
        if (k.bypassedAfter)
        {
            // The dry voice passes unchanged while the engine waits.
            auto dry = sine (960, 48000.0, 440.0, (int) changed);
            EXPECT_TRUE (std::equal (after.begin(), after.begin() + 960, dry.getReadPointer (0)));
        }
    }
}
