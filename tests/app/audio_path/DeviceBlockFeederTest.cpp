// The callback between the device and the player, on a fake device with a player of the test's
// own that passes its inputs through and notes every block it gets.
#include "audio/DeviceBlockFeeder.h"

#include "tests/support/FakeDeviceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
        blocks.push_back (numSamples);
        for (int c = 0; c < numOuts; ++c)
            for (int i = 0; i < numSamples; ++i)
                outs[c][i] = numIns > 0 ? ins[c % numIns][i] : 0.0f;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        ++starts;
        preparedFor = device->getCurrentBufferSizeSamples();
    }
    void audioDeviceStopped() override { ++stops; }

    std::vector<int> blocks;
    int starts = 0, stops = 0, preparedFor = 0;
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
        { 1e-40f, 1e-40f }, // a denormal is a number like any other here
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
        const auto in = ramp (step.passed);
        const auto out = feeding.process (in);
        for (auto b : player.blocks)
            EXPECT_LE (b, feeding.feeder.getPreparedBlockSize());
        EXPECT_EQ (out.getSample (0, step.passed - 1), in.getSample (0, step.passed - 1));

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
