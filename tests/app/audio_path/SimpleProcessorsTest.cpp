// Level meter, mute, mono-to-stereo, offset gain and mixer, driven offline.
#include <gtest/gtest.h>

#include "audio/GainProcessor.h"
#include "audio/LevelMeterProcessor.h"
#include "audio/MixerProcessor.h"
#include "audio/MonoToStereoProcessor.h"
#include "audio/MuteProcessor.h"
#include "tests/support/ProcessBlock.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using testsupport::process;

// Builds a buffer of the given shape with every sample of every channel set to value, the steady
// input most tests feed.
juce::AudioBuffer<float> constantBlock (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

// Counts value-change callbacks from a parameter so a test can tell whether an action notified
// listeners; gesture callbacks are ignored.
struct ParameterChangeCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    int changes = 0;
};

// Looks a parameter up by position and views it as ranged so tests can read its id, range and real
// default; the parameter at that index must be a RangedAudioParameter.
juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}
} // namespace

// The UI and the audio service reach parameters by position.
TEST (ProcessorParameters, IndicesIdsNamesRangesAndDefaults)
{
    MuteProcessor mute;
    GainProcessor gain;
    MixerProcessor mixer;

    struct Row
    {
        juce::AudioProcessor* processor;
        int index;
        const char* id;
        const char* name;
        float min, max, defaultValue;
    };
    // Each row pins one parameter's position, id, display name, real range and real default; the
    // default is compared after mapping the normalised default back onto the range.
    const Row rows[] = {
        { &mute, 0, "Enable", "Mute Enable", 0.0f, 1.0f, 0.0f },
        { &gain, 0, "Offset Decibel", "Offset Decibel", -12.0f, 12.0f, 0.0f },
        { &mixer, 0, "Channel A Gain", "Channel A Gain", 0.0f, 1.0f, 1.0f },
        { &mixer, 1, "Channel B Gain", "Channel B Gain", 0.0f, 1.0f, 1.0f },
        { &mixer, 2, "Output Gain", "Output Gain", 0.0f, 1.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& p = parameter (*row.processor, row.index);
        EXPECT_EQ (p.getParameterID(), row.id);
        // The generous length limit lets the full name come back untruncated.
        EXPECT_EQ (p.getName (100), row.name);
        EXPECT_EQ (p.getNormalisableRange().start, row.min);
        EXPECT_EQ (p.getNormalisableRange().end, row.max);
        EXPECT_EQ (p.convertFrom0to1 (p.getDefaultValue()), row.defaultValue);
    }

    // The counts make sure no extra parameter shifts the positions checked above.
    EXPECT_EQ (mute.getParameters().size(), 1);
    EXPECT_EQ (gain.getParameters().size(), 1);
    EXPECT_EQ (mixer.getParameters().size(), 3);
    EXPECT_EQ (mute.getName(), "Mute");
    EXPECT_EQ (gain.getName(), "Gain");
    EXPECT_EQ (mixer.getName(), "Mixer");
    EXPECT_EQ (MonoToStereoProcessor().getName(), "MonoToStereo");
    EXPECT_EQ (ambrel::LevelMeterProcessor().getName(), "LevelMeter");
}

TEST (LevelMeter, WindowIsThirtyMillisecondsTruncated)
{
    // Each expected size is one below the exact 30 ms count of 1323, 1440 and 480 samples.
    const std::pair<double, int> cases[] = { { 44100.0, 1322 }, { 48000.0, 1439 }, { 16000.0, 479 } };

    for (const auto& [rate, size] : cases)
    {
        ambrel::LevelMeterProcessor meter;
        meter.prepareToPlay (rate, 256);
        EXPECT_EQ (meter.getWindowSize(), size) << rate;
    }
}

// Each window holds its own level, so the reading shows which window completed last.
TEST (LevelMeter, LongBlockReportsTheLastCompleteWindowAndCarriesTheRest)
{
    ambrel::LevelMeterProcessor meter;
    // One input and one output channel, so the single-channel block below is exactly what the
    // meter reads.
    meter.setPlayConfigDetails (1, 1, 44100.0, 4096);
    meter.prepareToPlay (44100.0, 4096);

    juce::AudioBuffer<float> block (1, 4096);
    auto* d = block.getWritePointer (0);
    for (int i = 0; i < 4096; ++i)
    {
        // Three windows of 1322 take 3966 samples; 4096 − 3966 leaves 130 in the fourth.
        const auto window = i / 1322; // 0, 1, 2 complete; 3 holds 130 samples
        const auto level = 0.1f * static_cast<float> (window + 1);
        // Alternating the sign keeps each window's RMS equal to its level, so RMS and peak both
        // read 0.3 once the third window closes.
        d[i] = (i % 2 == 0) ? level : -level; // peak is a magnitude
    }
    // Copy kept to prove the meter only observes the audio.
    const juce::AudioBuffer<float> original (block);

    process (meter, block);

    EXPECT_FLOAT_EQ (meter.rmsLevel.load(), 0.3f);
    EXPECT_FLOAT_EQ (meter.peakLevel.load(), 0.3f);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (block.getSample (0, i), original.getSample (0, i)) << "audio passes unchanged";

    // 130 samples at 0.4 are waiting; 1192 more at 0.8 close the fourth window.
    auto rest = constantBlock (1, 1192, 0.8f);
    process (meter, rest);
    // The fourth window spans both blocks: 130 samples of 0.4 and 1192 of 0.8, averaged over the
    // 1322-sample window.
    const auto expected = std::sqrt ((130.0 * 0.4f * 0.4f + 1192.0 * 0.8f * 0.8f) / 1322.0);
    EXPECT_NEAR (meter.rmsLevel.load(), expected, 1e-6);
    EXPECT_FLOAT_EQ (meter.peakLevel.load(), 0.8f);
}

TEST (LevelMeter, ResetClearsReadingsAndAnUnfilledWindowReportsNothing)
{
    ambrel::LevelMeterProcessor meter;
    meter.prepareToPlay (16000.0, 512);

    // At 16000 Hz the window is 479 samples, so this block closes exactly one window.
    auto loud = constantBlock (1, 479, 0.5f);
    process (meter, loud);
    ASSERT_FLOAT_EQ (meter.rmsLevel.load(), 0.5f);

    meter.reset();
    EXPECT_EQ (meter.rmsLevel.load(), 0.0f);
    EXPECT_EQ (meter.peakLevel.load(), 0.0f);

    // One sample short of a window, so nothing is reported yet.
    auto almost = constantBlock (1, 478, 0.5f);
    process (meter, almost);
    EXPECT_EQ (meter.rmsLevel.load(), 0.0f);
    EXPECT_EQ (meter.peakLevel.load(), 0.0f);

    // A new preparation keeps the readings until the next window closes.
    auto last = constantBlock (1, 1, 0.5f);
    // This single sample completes the 479 begun in the previous block, showing that a partial
    // window carries across blocks.
    process (meter, last);
    ASSERT_FLOAT_EQ (meter.rmsLevel.load(), 0.5f);
    meter.prepareToPlay (16000.0, 512);
    EXPECT_FLOAT_EQ (meter.rmsLevel.load(), 0.5f);
}

TEST (LevelMeter, OutputMeterReadsOnlyChannelZero)
{
    ambrel::LevelMeterProcessor meter;
    // Two inputs and no outputs; only channel 1 carries signal.
    meter.setPlayConfigDetails (2, 0, 16000.0, 479);
    meter.prepareToPlay (16000.0, 479);

    juce::AudioBuffer<float> block (2, 479);
    block.clear();
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.9f, 479);
    process (meter, block);

    // Channel 0 is silent, so any nonzero reading would mean channel 1 was read.
    EXPECT_EQ (meter.rmsLevel.load(), 0.0f);
    EXPECT_EQ (meter.peakLevel.load(), 0.0f);
}

TEST (LevelMeter, UnpreparedMeterIgnoresBlocks)
{
    // No prepareToPlay, so no window size has been set.
    ambrel::LevelMeterProcessor meter;
    auto block = constantBlock (1, 256, 0.5f);
    process (meter, block);
    EXPECT_EQ (meter.rmsLevel.load(), 0.0f);
    // The block also passes through untouched.
    EXPECT_EQ (block.getSample (0, 10), 0.5f);
}

// A change reaches the next block as a 5 ms ramp (240 samples at 48000 Hz); the block after it is
// exact silence from half up.
TEST (Mute, SilencesFromHalfUpAfterTheRamp)
{
    // Pairs of normalised parameter value and whether it should silence; 0.49 and 0.5 sit on
    // either side of the threshold.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.49f, false }, { 0.5f, true }, { 1.0f, true } };

    for (const auto& [value, silenced] : cases)
    {
        MuteProcessor mute;
        mute.prepareToPlay (48000.0, 256);
        auto before = constantBlock (2, 256, 0.7f);
        // A first block settles the processor at full level before the change.
        process (mute, before);
        ASSERT_EQ (before.getMagnitude (0, 256), 0.7f);

        mute.getParameters()[0]->setValue (value);
        auto ramp = constantBlock (2, 256, 0.7f);
        process (mute, ramp);
        auto after = constantBlock (2, 256, 0.7f);
        process (mute, after);

        // The ramp starts from full gain, so the first sample of the change block is still 0.7.
        EXPECT_EQ (ramp.getSample (1, 0), 0.7f) << value;
        // Samples 240 to 255 lie past the 240-sample ramp, so they must already be at the target.
        EXPECT_EQ (ramp.getMagnitude (240, 16), silenced ? 0.0f : 0.7f) << value;
        EXPECT_EQ (after.getMagnitude (0, 256), silenced ? 0.0f : 0.7f) << value;
    }
}

TEST (Mute, ResetUnmutesAndTellsListenersOnlyWhenMuted)
{
    // Pairs of starting value and how many change notifications reset should send.
    const std::pair<float, int> cases[] = { { 1.0f, 1 }, { 0.0f, 0 } };

    for (const auto& [value, expectedChanges] : cases)
    {
        MuteProcessor mute;
        auto* p = mute.getParameters()[0];
        p->setValue (value);
        ParameterChangeCounter listener;
        // The listener is added after setValue so only the change made by reset is counted.
        p->addListener (&listener);

        mute.reset();

        EXPECT_EQ (p->getValue(), 0.0f);
        EXPECT_EQ (listener.changes, expectedChanges) << value;
        p->removeListener (&listener);
    }
}

TEST (MonoToStereo, SplitsAtHalfLevelOnlyWithTwoOutputs)
{
    struct Case
    {
        int outputs;
        float left, right;
    };
    // With two outputs channel 0's 0.8 is halved into both channels; with one output the block,
    // channel 1's −0.3 included, stays as it was.
    const Case cases[] = { { 2, 0.4f, 0.4f }, { 1, 0.8f, -0.3f } };

    for (const auto& c : cases)
    {
        MonoToStereoProcessor splitter;
        // No prepareToPlay here; the bus layout alone decides the behaviour.
        splitter.setPlayConfigDetails (1, c.outputs, 48000.0, 32);

        juce::AudioBuffer<float> block (2, 32);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.8f, 32);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), -0.3f, 32);
        process (splitter, block);

        EXPECT_EQ (block.getSample (0, 5), c.left) << c.outputs;
        EXPECT_EQ (block.getSample (1, 5), c.right) << c.outputs;
    }
}

TEST (OffsetGain, AppliesDecibelsToEveryChannel)
{
    // Factors are 10^(dB/20): 10^0.6 ≈ 3.98 for +12 dB and 10^−0.6 ≈ 0.251 for −12 dB.
    const std::pair<float, float> cases[] = { { 0.0f, 1.0f }, { 12.0f, 3.9810717f }, { -12.0f, 0.25118864f } };

    for (const auto& [db, factor] : cases)
    {
        GainProcessor gain;
        auto& p = parameter (gain, 0);
        // The parameter takes normalised values, so the dB value is mapped into 0 to 1 first.
        p.setValue (p.convertTo0to1 (db));
        gain.prepareToPlay (48000.0, 16);

        auto block = constantBlock (1, 16, 0.2f);
        process (gain, block);

        if (db == 0.0f)
        {
            EXPECT_EQ (block.getSample (0, 3), 0.2f) << "0 dB leaves the block bit for bit";
        }
        else
        {
            EXPECT_NEAR (block.getSample (0, 3), 0.2f * factor, 1e-6f) << db;
        }
    }
}

// Every gain of the simple processors moves in a straight line over 5 ms (240 samples at
// 48000 Hz), block boundaries or not, and a move back during the ramp starts from where it is.
TEST (GainRamps, LinearOverFiveMillisecondsAndBackFromWhereTheyAre)
{
    struct Case
    {
        const char* name;
        // A factory, so each case gets a fresh processor.
        std::function<std::unique_ptr<juce::AudioProcessor>()> make;
        int inputs, outputs;
        int fedChannel; // the others stay silent
        int parameter;
        float from, to; // normalised values
        // gainFrom and gainTo are the real gains the normalised from and to give, e.g. offset 0
        // and 1 map to −12 and +12 dB.
        float gainFrom, gainTo;
    };
    const auto mute = [] { return std::make_unique<MuteProcessor>(); };
    const auto offset = [] { return std::make_unique<GainProcessor>(); };
    const auto mixer = [] { return std::make_unique<MixerProcessor>(); };
    // Mixer cases mix four inputs, voice on 0 and 1 and background on 2 and 3, into two outputs;
    // the fed channel is read back on output fedChannel % outputs.
    const Case cases[] = {
        { "mute", mute, 1, 1, 0, 0, 0.0f, 1.0f, 1.0f, 0.0f },
        { "un-mute", mute, 2, 2, 1, 0, 1.0f, 0.0f, 0.0f, 1.0f },
        { "offset gain", offset, 1, 1, 0, 0, 0.0f, 1.0f, 0.25118864f, 3.9810717f },
        { "voice level", mixer, 4, 2, 0, 0, 1.0f, 0.25f, 1.0f, 0.25f },
        { "background level", mixer, 4, 2, 3, 1, 0.0f, 1.0f, 0.0f, 1.0f },
        { "output level", mixer, 4, 2, 2, 2, 1.0f, 0.0f, 1.0f, 0.0f },
    };
    // The move happens at sample 100 and the move back at sample 300, so the first ramp has run
    // 200 of its 240 samples when it turns.
    constexpr int rampSamples = 240, block = 100, backAt = 3 * block;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = c.make();
        processor->setPlayConfigDetails (c.inputs, c.outputs, 48000.0, block);
        processor->prepareToPlay (48000.0, block);
        auto* p = processor->getParameters()[c.parameter];
        p->setValue (c.from);

        // The gain each output sample shows, fed 0.5 on one input.
        std::vector<float> gains;
        // Plays blocks that are silent except for one channel fed 0.5, recording each output
        // sample divided by 0.5 as the gain.
        const auto play = [&] (int blocks)
        {
            for (int b = 0; b < blocks; ++b)
            {
                juce::AudioBuffer<float> buffer (c.inputs, block);
                buffer.clear();
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c.fedChannel), 0.5f, block);
                process (*processor, buffer);
                for (int i = 0; i < block; ++i)
                    gains.push_back (buffer.getSample (c.fedChannel % c.outputs, i) / 0.5f);
            }
        };
        play (1);
        // Index of the first sample after the move, 100.
        const auto moved = (int) gains.size();
        p->setValue (c.to);
        play (2);
        p->setValue (c.from); // back, with the ramp 60 samples from its end
        play (4);

        // First ramp: the gain changes by (gainTo − gainFrom)/240 per sample from the move,
        // checked over the 200 samples before the move back.
        for (int i = 0; i < backAt - moved; ++i)
        {
            const auto expected = c.gainFrom
                                  + (c.gainTo - c.gainFrom) * (float) juce::jmin (i, rampSamples) / rampSamples;
            ASSERT_NEAR (gains[(size_t) (moved + i)], expected, 1e-5f) << "sample " << i << " after the move";
        }
        // Where the first ramp stood at the move back: gainFrom + (gainTo − gainFrom) × 200/240.
        const auto turned = c.gainFrom + (c.gainTo - c.gainFrom) * (float) (backAt - moved) / rampSamples;
        for (int i = 0; i < (int) gains.size() - backAt; ++i)
        {
            // The second ramp runs from that point to gainFrom over another 240 samples and then
            // holds; all 400 remaining samples are checked.
            const auto expected = turned + (c.gainFrom - turned) * (float) juce::jmin (i, rampSamples) / rampSamples;
            ASSERT_NEAR (gains[(size_t) (backAt + i)], expected, 1e-5f) << "sample " << i << " after the move back";
        }
        // When the resting gain is zero the tail must be exact zeros, not a tiny residue.
        if (c.gainFrom == 0.0f)
        {
            EXPECT_EQ (gains.back(), 0.0f) << "exact zeros at the end";
        }
    }
}

TEST (Mixer, SumsVoiceAndBackgroundScaledByOutput)
{
    struct Case
    {
        float a, b, out;
    };
    // Rows of normalised a, b and output gain, equal to the real gains on their 0 to 1 ranges;
    // e.g. (1, 0.25, 0.8) gives (0.3 + 0.125) × 0.8 = 0.34 on the left.
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0f },
        { 1.0f, 0.0f, 0.5f },
        { 1.0f, 0.25f, 0.8f },
        { 0.5f, 1.0f, 0.0f },
    };
    const float voice[] = { 0.3f, -0.2f };
    const float background[] = { 0.5f, 0.1f };

    for (const auto& c : cases)
    {
        MixerProcessor mixer;
        mixer.setPlayConfigDetails (4, 2, 48000.0, 128);
        mixer.prepareToPlay (48000.0, 128);
        mixer.getParameters()[0]->setValue (c.a);
        mixer.getParameters()[1]->setValue (c.b);
        mixer.getParameters()[2]->setValue (c.out);

        juce::AudioBuffer<float> block (4, 128);
        // Voice goes to inputs 0 and 1, background to inputs 2 and 3.
        for (int ch = 0; ch < 2; ++ch)
        {
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), voice[ch], 128);
            juce::FloatVectorOperations::fill (block.getWritePointer (ch + 2), background[ch], 128);
        }
        process (mixer, block);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (block.getSample (ch, 77), (c.a * voice[ch] + c.b * background[ch]) * c.out, 1e-7f)
                << c.a << " " << c.b << " " << c.out;
        }
        if (c.out == 0.0f)
        {
            // A zero output gain must give exact silence on both outputs.
            EXPECT_EQ (block.getMagnitude (0, 0, 128), 0.0f);
        }
    }
}

// Blocks of another size than prepared are mixed whole, without writing past the scratch.
TEST (Mixer, BlocksShorterAndLongerThanPrepared)
{
    // 17 and 200 samples are shorter and longer than the 64 prepared.
    for (const auto samples : { 17, 64, 200 })
    {
        MixerProcessor mixer;
        mixer.setPlayConfigDetails (4, 2, 48000.0, 64);
        mixer.prepareToPlay (48000.0, 64);

        juce::AudioBuffer<float> block (4, samples);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < samples; ++i)
                block.setSample (ch, i, 0.001f * static_cast<float> (i) + 0.1f * static_cast<float> (ch));
        process (mixer, block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                ASSERT_NEAR (block.getSample (ch, i),
                             0.002f * static_cast<float> (i) + 0.1f * static_cast<float> (2 * ch + 2), 1e-6f)
                    << samples << " ch " << ch << " i " << i;
    }
}
