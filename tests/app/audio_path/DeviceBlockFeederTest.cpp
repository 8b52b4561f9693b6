// The callback between the device and the player, on a fake device with a player of the test's
// own that passes its inputs through and notes every block it gets.
#include "audio/DeviceBlockFeeder.h"

#include "tests/support/FakeDeviceManager.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

using ambrel::DeviceBlockFeeder;
using testsupport::channelBits;
using testsupport::FakeDeviceManager;
using testsupport::FakeDeviceSpec;

namespace
{
class PassThroughPlayer : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        if (stopped.load())
            ++blocksWhileStopped;
        blocks.push_back (numSamples);
        for (int c = 0; c < numOuts; ++c)
            for (int i = 0; i < numSamples; ++i)
                outs[c][i] = numIns > 0 ? ins[c % numIns][i] : 0.0f;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        std::this_thread::sleep_for (preparing);
        ++starts;
        preparedFor = device->getCurrentBufferSizeSamples();
        stopped.store (false);
    }
    void audioDeviceStopped() override
    {
        stopped.store (true);
        ++stops;
    }

    std::vector<int> blocks;
    int starts = 0, stops = 0, preparedFor = 0;
    std::atomic<bool> stopped { false };
    std::atomic<int> blocksWhileStopped { 0 };
    std::chrono::milliseconds preparing { 0 }; // how long a preparation takes
};

struct Feeding
{
    FakeDeviceManager devices { { spec() } };
    PassThroughPlayer player;
    DeviceBlockFeeder feeder { devices.manager, player };
    int started = 0, stopping = 0;

    explicit Feeding (int bufferSize = 64)
    {
        feeder.onDeviceStarted = [this] (juce::AudioIODevice&) { ++started; };
        feeder.onDeviceStopping = [this] (juce::AudioIODevice& device)
        {
            EXPECT_TRUE (device.isOpen()) << "told of the stop only after the device closed";
            ++stopping;
        };
        devices.manager.addAudioCallback (&feeder);
        EXPECT_EQ (devices.open ("Card", channelBits ({ 0, 1 }), channelBits ({ 0, 1 }), 48000.0, bufferSize), "");
    }
    ~Feeding() { devices.manager.removeAudioCallback (&feeder); }

    static FakeDeviceSpec spec()
    {
        FakeDeviceSpec s;
        s.name = "Card";
        s.inputs = { "In 1", "In 2" };
        s.outputs = { "Out L", "Out R" };
        s.bufferSizes = { 64, 256, 2048 };
        s.rates = { 22050.0, 44100.0, 48000.0, 96000.0 };
        return s;
    }

    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& in)
    {
        juce::AudioBuffer<float> out (2, in.getNumSamples());
        devices.device()->process (in, out);
        return out;
    }
};

juce::AudioBuffer<float> ramp (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        b.setSample (0, i, (float) i / (float) samples);
        b.setSample (1, i, -(float) i / (float) samples);
    }
    return b;
}
} // namespace

TEST (DeviceBlockFeeder, HandsOnLongBlocksInPreparedPiecesInOrder)
{
    Feeding feeding (64);
    ASSERT_EQ (feeding.player.preparedFor, 64);
    const auto in = ramp (1000);
    const auto out = feeding.process (in);

    auto pieces = std::vector<int> (15, 64);
    pieces.push_back (40);
    EXPECT_EQ (feeding.player.blocks, pieces);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << c << " " << i;

    // Shorter blocks go on whole.
    feeding.player.blocks.clear();
    feeding.process (ramp (17));
    EXPECT_EQ (feeding.player.blocks, std::vector<int> { 17 });
}

TEST (DeviceBlockFeeder, EveryInputSampleArrivesFiniteAndWithinFullScale)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in, expected;
    };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { inf, 0.0f },
        { -inf, 0.0f },
        { 1e6f, 1.0f },
        { -3e38f, -1.0f },
        { 1.0000001f, 1.0f },
        { -1.0f, -1.0f },
        { 0.5f, 0.5f },
        { 1e-40f, 0.0f }, // the graph reads denormals as zero
        { -1e-40f, 0.0f },
        { 1.2e-38f, 1.2e-38f }, // the smallest normal numbers stay
    };
    Feeding feeding (64);
    juce::AudioBuffer<float> in (2, (int) std::size (cases));
    for (int i = 0; i < in.getNumSamples(); ++i)
    {
        in.setSample (0, i, cases[i].in);
        in.setSample (1, i, cases[i].in);
    }
    const auto out = feeding.process (in);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
            EXPECT_EQ (out.getSample (c, i), cases[i].expected) << cases[i].in << " on input " << c;
}

TEST (DeviceBlockFeeder, PreparesThePlayerAgainOnlyWhenTheDeviceReportsAnotherSize)
{
    Feeding feeding (64);
    auto& player = feeding.player;
    ASSERT_EQ (player.starts, 1);
    ASSERT_EQ (feeding.started, 1);

    // Odd blocks from a device that keeps its size: cut, never prepared again.
    for (int samples : { 100, 3, 64 })
        feeding.process (ramp (samples));
    feeding.feeder.followBlockSize();
    EXPECT_EQ (player.starts, 1);

    struct Step
    {
        int reported, passed;
    };
    for (const auto step : { Step { 2048, 2048 }, Step { 64, 64 }, Step { 256, 1000 } })
    {
        SCOPED_TRACE (step.reported);
        const auto starts = player.starts;
        feeding.devices.device()->changeBufferSizeOnItsOwn (step.reported);
        player.blocks.clear();
        feeding.process (ramp (step.passed));
        for (auto b : player.blocks)
            EXPECT_LE (b, feeding.feeder.getPreparedBlockSize());
        EXPECT_EQ (std::accumulate (player.blocks.begin(), player.blocks.end(), 0), step.passed);

        // No device thread calls here: the preparation waits for no fade-out longer than a few
        // periods.
        feeding.feeder.followBlockSize();
        EXPECT_EQ (player.starts, starts + 1);
        EXPECT_EQ (player.stops, starts);
        EXPECT_EQ (player.preparedFor, step.reported);
        EXPECT_EQ (feeding.feeder.getPreparedBlockSize(), step.reported);
        EXPECT_EQ (feeding.devices.manager.getCurrentAudioDevice(), feeding.devices.device()) << "not reopened";
    }
    // Preparing again is no start or stop of the device for the hooks.
    EXPECT_EQ (feeding.started, 1);
    EXPECT_EQ (feeding.stopping, 0);

    feeding.devices.manager.closeAudioDevice();
    EXPECT_EQ (feeding.stopping, 1);
    EXPECT_EQ (feeding.feeder.getPreparedBlockSize(), 0);
}

namespace
{
// Feeds blocks of silence until the feeder rests: how many of them reached the player, or -1 when
// it never rested within the limit.
int silentBlocksBeforeRest (Feeding& feeding, int limit = 4000)
{
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    const auto before = feeding.player.blocks.size();
    for (int i = 0; i < limit; ++i)
    {
        const auto out = feeding.process (silence);
        if (feeding.feeder.isResting())
        {
            EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
            return (int) (feeding.player.blocks.size() - before);
        }
    }
    return -1;
}

// Two seconds at 48 kHz, in blocks of 64.
constexpr int blocksToRest = 96000 / 64;
} // namespace

TEST (DeviceBlockFeeder, RestsThePlayerOnSilenceAndHandsItTheFirstSoundWhole)
{
    Feeding feeding (64);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    EXPECT_EQ (silentBlocksBeforeRest (feeding), blocksToRest);

    // Resting: silence goes out without the player.
    const auto calls = feeding.player.blocks.size();
    for (int i = 0; i < 100; ++i)
        feeding.process (silence);
    EXPECT_EQ (feeding.player.blocks.size(), calls);

    struct Case
    {
        const char* what;
        float sample, expected;
    };
    const Case cases[] = {
        { "a quiet sample at the block's end", 1e-6f, 1e-6f },
        { "a NaN, cleaned on the way", std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { "a sample beyond full scale", -7.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_GT (silentBlocksBeforeRest (feeding), -1);

        // A denormal is silence to the graph: the player rests on.
        auto faint = silence;
        faint.setSample (0, 10, 1e-40f);
        feeding.process (faint);
        EXPECT_TRUE (feeding.feeder.isResting());

        auto in = silence;
        in.setSample (1, 63, c.sample);
        const auto before = feeding.player.blocks.size();
        const auto out = feeding.process (in);
        EXPECT_FALSE (feeding.feeder.isResting());
        EXPECT_EQ (feeding.player.blocks.size(), before + 1);
        EXPECT_EQ (out.getSample (1, 63), c.expected);
        // Silence from there on rests again only after as long again.
        EXPECT_EQ (silentBlocksBeforeRest (feeding), blocksToRest);
    }
}

TEST (DeviceBlockFeeder, WakesOnRequestStaysAwakeWhenKeptAndWhileThePlayerSounds)
{
    Feeding feeding (64);
    ASSERT_EQ (silentBlocksBeforeRest (feeding), blocksToRest);

    // A wake from any thread: the player runs until it has given silence as long again.
    std::thread ([&feeding] { feeding.feeder.wake(); }).join();
    EXPECT_EQ (silentBlocksBeforeRest (feeding), blocksToRest);

    // Kept awake, it gets every block; let go, it rests after as long again.
    feeding.feeder.keepAwake (true);
    EXPECT_EQ (silentBlocksBeforeRest (feeding, 3 * blocksToRest), -1);
    feeding.feeder.keepAwake (false);
    EXPECT_EQ (silentBlocksBeforeRest (feeding), blocksToRest);

    // A player that sounds on silent input (a tail, a tone) is never put to rest.
    struct Sounding : PassThroughPlayer
    {
        void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts,
                                               int numSamples, const juce::AudioIODeviceCallbackContext& c) override
        {
            PassThroughPlayer::audioDeviceIOCallbackWithContext (ins, numIns, outs, numOuts, numSamples, c);
            outs[0][numSamples / 2] = 1e-7f;
        }
    };
    FakeDeviceManager devices { { Feeding::spec() } };
    Sounding sounding;
    DeviceBlockFeeder feeder { devices.manager, sounding };
    devices.manager.addAudioCallback (&feeder);
    ASSERT_EQ (devices.open ("Card", channelBits ({ 0, 1 }), channelBits ({ 0, 1 }), 48000.0, 64), "");
    juce::AudioBuffer<float> silence (2, 64), out (2, 64);
    silence.clear();
    for (int i = 0; i < 3 * blocksToRest; ++i)
        devices.device()->process (silence, out);
    EXPECT_FALSE (feeder.isResting());
    EXPECT_EQ (sounding.blocks.size(), (size_t) (3 * blocksToRest));
    devices.manager.removeAudioCallback (&feeder);

    // A device started again starts awake.
    feeding.devices.manager.closeAudioDevice();
    feeding.devices.manager.restartLastAudioDevice();
    EXPECT_FALSE (feeding.feeder.isResting());
    EXPECT_EQ (silentBlocksBeforeRest (feeding), blocksToRest);
}

TEST (DeviceBlockFeeder, RestsAfterTwoSecondsOrLongerAtLowRates)
{
    struct Case
    {
        double rate;
        int blockSize, blocks;
    };
    // 65536 samples at the least: the ducking's release is counted in samples.
    for (const auto c : { Case { 48000.0, 256, 375 }, Case { 96000.0, 2048, 94 }, Case { 22050.0, 256, 256 } })
    {
        SCOPED_TRACE (c.rate);
        FakeDeviceManager devices { { Feeding::spec() } };
        PassThroughPlayer player;
        DeviceBlockFeeder feeder { devices.manager, player };
        devices.manager.addAudioCallback (&feeder);
        ASSERT_EQ (devices.open ("Card", channelBits ({ 0, 1 }), channelBits ({ 0, 1 }), c.rate, c.blockSize), "");
        juce::AudioBuffer<float> silence (2, c.blockSize), out (2, c.blockSize);
        silence.clear();
        int processed = 0;
        for (int i = 0; i < 1000 && ! feeder.isResting(); ++i)
        {
            devices.device()->process (silence, out);
            processed = (int) player.blocks.size();
        }
        EXPECT_EQ (processed, c.blocks);
        devices.manager.removeAudioCallback (&feeder);
    }
}

namespace
{
// A tone at half full scale, 440 Hz at 48 kHz, the same on both inputs and continuing across
// blocks of any size.
struct HalfScaleTone
{
    static constexpr float amplitude = 0.5f;
    static constexpr float ownStep = 2.0f * juce::MathConstants<float>::pi * 440.0f / 48000.0f * amplitude;
    long position = 0;

    juce::AudioBuffer<float> next (int samples)
    {
        juce::AudioBuffer<float> b (2, samples);
        for (int i = 0; i < samples; ++i, ++position)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, amplitude * (float) std::sin (2.0 * M_PI * 440.0 * (double) position / 48000.0));
        return b;
    }
};
} // namespace

// The device's own thread keeps calling while the message thread prepares the player for a new
// block size: the sound fades out before the preparation and in after it, the player gets no
// block while it is being prepared, and the feeder stays the device's callback throughout.
TEST (DeviceBlockFeeder, FadesOutBeforePreparingForAnotherSizeAndInAfter)
{
    struct Case
    {
        int from, to;
    };
    // The fade-out spans whole blocks: one long block, several short ones, one of the same length.
    for (const auto c : { Case { 64, 2048 }, Case { 2048, 64 }, Case { 256, 256 + 17 } })
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        Feeding feeding (c.from);
        feeding.player.preparing = std::chrono::milliseconds (20); // the device calls meanwhile
        std::atomic<int> size { c.from };
        std::atomic<long> blocksOfNewSize { 0 }, blocksPlayed { 0 };
        std::atomic<bool> running { true };
        std::vector<float> out;

        std::thread device (
            [&]
            {
                HalfScaleTone tone;
                while (running.load())
                {
                    const auto n = size.load();
                    const auto played = feeding.process (tone.next (n));
                    out.insert (out.end(), played.getReadPointer (0), played.getReadPointer (0) + n);
                    if (n == c.to)
                        ++blocksOfNewSize;
                    ++blocksPlayed;
                    std::this_thread::sleep_for (std::chrono::microseconds (300));
                }
            });
        const auto blocksOfNewSizeReach = [&] (long count)
        { return testsupport::waitUntil ("blocks of the new size", [&] { return blocksOfNewSize.load() >= count; }); };

        EXPECT_TRUE (testsupport::waitUntil ("a tone of the old size playing for a while",
                                             [&] { return blocksPlayed.load() >= 8; }));
        feeding.devices.device()->changeBufferSizeOnItsOwn (c.to);
        size.store (c.to);
        EXPECT_TRUE (blocksOfNewSizeReach (2));
        feeding.feeder.followBlockSize();
        EXPECT_TRUE (blocksOfNewSizeReach (blocksOfNewSize.load() + 2 + 480 / c.to));
        running.store (false);
        device.join();

        EXPECT_EQ (feeding.player.preparedFor, c.to);
        EXPECT_EQ (feeding.player.blocksWhileStopped.load(), 0);
        EXPECT_EQ (feeding.devices.manager.getCurrentAudioDevice(), feeding.devices.device()) << "not reopened";

        float largestStep = 0.0f;
        size_t longestSilence = 0, run = 0;
        for (size_t i = 1; i < out.size(); ++i)
        {
            largestStep = std::max (largestStep, std::fabs (out[i] - out[i - 1]));
            run = out[i] == 0.0f ? run + 1 : 0;
            longestSilence = std::max (longestSilence, run);
        }
        EXPECT_LE (largestStep, 1.5f * HalfScaleTone::ownStep);
        EXPECT_GE (longestSilence, 2u) << "the tone has no two zeros in a row: no fade to silence";
        EXPECT_NEAR (juce::FloatVectorOperations::findMaximum (out.data() + out.size() - 500, 500),
                     HalfScaleTone::amplitude, 0.01f);
    }
}
