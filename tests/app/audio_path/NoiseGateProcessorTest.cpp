// The noise-gate processor: parameter taper, its mirror and the gating path.
#include <gtest/gtest.h>

#include "audio/NoiseGateProcessor.h"
#include "tests/support/ProcessBlock.h"

#include <cmath>
#include <thread>
#include <vector>

namespace
{
using testsupport::process;

// Builds a one-channel block with every sample set to the same value. The tests use it as silence
// (0.0), as a steady level above the 0.025 trigger (0.5), and as a steady level below it (0.02).
juce::AudioBuffer<float> constantBlock (int samples, float value)
{
    juce::AudioBuffer<float> buffer (1, samples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), value, samples);
    return buffer;
}

// Sets up a gate at 48000 Hz with one input and one output. The parameter is set before
// prepareToPlay, so the gate is built with p's trigger level already in place.
struct Gate
{
    // blockSize defaults to 480 samples, which is 10 ms at 48000 Hz; one test passes 64 instead to
    // try blocks of other lengths.
    explicit Gate (float p, int blockSize = 480)
    {
        gate.setPlayConfigDetails (1, 1, 48000.0, blockSize);
        gate.getParameters()[0]->setValue (p);
        gate.prepareToPlay (48000.0, blockSize);
    }

    // Reads the normalised value of the gate's only parameter, which the mirror writes back to.
    float parameter() const { return gate.getParameters()[0]->getValue(); }

    ambrel::NoiseGateProcessor gate;
};

// Counts value notifications, so a test can show that a settled mirror tells no one.
struct Listener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    int changes = 0;
};
} // namespace

// The gate has exactly one parameter, ranging from 0 to 1 and starting at 0.5. No gate object
// exists until the first prepareToPlay.
TEST (NoiseGateProcessor, ParameterAndName)
{
    ambrel::NoiseGateProcessor gate;
    auto* p = dynamic_cast<juce::AudioParameterFloat*> (gate.getParameters()[0]);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (gate.getParameters().size(), 1);
    EXPECT_EQ (p->getParameterID(), "TriggerLevel");
    EXPECT_EQ (p->getName (100), "Noise Gate Trigger Level");
    EXPECT_EQ (p->range.start, 0.0f);
    EXPECT_EQ (p->range.end, 1.0f);
    EXPECT_EQ (p->get(), 0.5f);
    EXPECT_EQ (gate.getName(), "NoiseGate");
    EXPECT_EQ (gate.getGate(), nullptr) << "no gate before the first preparation";
}

TEST (NoiseGateProcessor, TriggerLevelIsATenthOfTheSquaredParameter)
{
    // Each case is 0.1 × p²: 0.5 gives 0.1 × 0.25 = 0.025, and 1.0 gives 0.1.
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.025f }, { 1.0f, 0.1f }, { 0.3f, 0.1f * 0.3f * 0.3f }
    };

    for (const auto& [p, level] : cases)
    {
        Gate g (p);
        ASSERT_NE (g.gate.getGate(), nullptr);
        EXPECT_FLOAT_EQ (static_cast<float> (g.gate.getGate()->getTriggerLevel()), level) << "prepare " << p;

        // The knob moves to 0.2 for one block, then back to p for the next. The level then matches
        // p again, so it follows the parameter from block to block, not only at preparation.
        g.gate.getParameters()[0]->setValue (0.2f);
        auto block = constantBlock (480, 0.0f);
        process (g.gate, block);
        g.gate.getParameters()[0]->setValue (p);
        process (g.gate, block);
        EXPECT_FLOAT_EQ (static_cast<float> (g.gate.getGate()->getTriggerLevel()), level) << "block " << p;
        EXPECT_EQ (g.gate.getGate()->getNumChannels(), 1);
    }
}

// The mirror writes back sqrt(10 x level): the parameter itself to the last bit,
// settling within a block or two and then leaving the parameter alone.
TEST (NoiseGateProcessor, MirrorSettlesOnTheParameterAndStays)
{
    for (const auto p : { 0.0f, 0.013f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f })
    {
        SCOPED_TRACE (p);
        Gate g (p);
        const auto level = ambrel::NoiseGateProcessor::triggerLevelFor (p);
        // In exact arithmetic sqrt(10 × 0.1 × p²) is p itself. In float it can differ by rounding,
        // hence the two-epsilon bound below.
        const auto expected = std::sqrt (10.0f * level);

        auto block = constantBlock (480, 0.0f);
        process (g.gate, block);
        g.gate.publishMirror();
        EXPECT_EQ (g.parameter(), expected);
        EXPECT_NEAR (g.parameter(), p, 2.0f * std::numeric_limits<float>::epsilon());

        process (g.gate, block);
        g.gate.publishMirror();
        const auto settled = g.parameter();

        Listener listener;
        g.gate.getParameters()[0]->addListener (&listener);
        // Once the value has settled, each further block followed by publishMirror returns true
        // and leaves the value unchanged.
        for (int i = 0; i < 3; ++i)
        {
            process (g.gate, block);
            EXPECT_TRUE (g.gate.publishMirror()) << "settled";
        }
        EXPECT_EQ (g.parameter(), settled);
        EXPECT_EQ (listener.changes, 0) << "a settled mirror notifies nobody";
        g.gate.getParameters()[0]->removeListener (&listener);
    }
}

// The audio thread only reads the level back; the message thread tells the parameter's
// listeners, and leaves alone a knob that moved after the block.
TEST (NoiseGateProcessor, MirrorIsPublishedOnTheMessageThreadOnly)
{
    // A value whose mirror differs from it in the last bit.
    float p = 0.0f;
    // Steps through candidates 0.0037 apart, starting at 0.011, until float rounding makes the
    // mirror differ from the value. The assertion stops the test if no such value appears below
    // 0.9.
    for (float candidate = 0.011f; p == 0.0f && candidate < 0.9f; candidate += 0.0037f)
        if (std::sqrt (10.0f * ambrel::NoiseGateProcessor::triggerLevelFor (candidate)) != candidate)
            p = candidate;
    ASSERT_NE (p, 0.0f);
    const auto mirrored = std::sqrt (10.0f * ambrel::NoiseGateProcessor::triggerLevelFor (p));

    // Records the thread of every notification, so the test can tell the audio thread apart from
    // this one.
    struct ThreadListener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { threads.push_back (std::this_thread::get_id()); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<std::thread::id> threads;
    };
    for (const bool knobMoves : { false, true })
    {
        SCOPED_TRACE (knobMoves ? "knob moved after the block" : "knob left alone");
        Gate g (p);
        ThreadListener listener;
        g.gate.getParameters()[0]->addListener (&listener);
        // The block runs on a thread of its own, standing in for the audio thread. It is joined
        // before the listener is read.
        std::thread audio (
            [&]
            {
                auto block = constantBlock (480, 0.0f);
                process (g.gate, block);
            });
        audio.join();
        EXPECT_TRUE (listener.threads.empty()) << "a listener ran on the audio thread";
        // The parameter is unchanged after the block, so the audio thread did not write the
        // mirror.
        EXPECT_EQ (g.parameter(), p);

        if (knobMoves)
            g.gate.getParameters()[0]->setValue (0.7f);
        // publishMirror returns false in both runs: when the mirror was written, and when the knob
        // moved after the block.
        EXPECT_FALSE (g.gate.publishMirror()) << "a mirror to publish, or a knob moved since the block";
        EXPECT_EQ (g.parameter(), knobMoves ? 0.7f : mirrored);
        // If the knob was left alone, the write notifies once, on this thread. setValue itself
        // notifies nobody, so the moved knob leaves the list empty.
        EXPECT_EQ (listener.threads, knobMoves ? std::vector<std::thread::id> {}
                                               : std::vector<std::thread::id> { std::this_thread::get_id() });
        g.gate.getParameters()[0]->removeListener (&listener);
    }
}

// A loud positive input opens the gate after the 48-sample attack delay at
// 48000 Hz; input below the trigger level never does.
TEST (NoiseGateProcessor, GatesQuietInputAndPassesLoudInput)
{
    struct Case
    {
        float input;
        float lastOutput;
    };
    // The trigger level is 0.025. 0.5 passes whole; 0.02 is below the trigger and ends at 0. -0.5
    // is larger in magnitude than the trigger, yet it also ends at 0: only positive input opens
    // the gate.
    const Case cases[] = { { 0.5f, 0.5f }, { 0.02f, 0.0f }, { -0.5f, 0.0f } };

    for (const auto& c : cases)
    {
        Gate g (0.5f); // trigger level 0.025
        auto block = constantBlock (480, c.input);
        process (g.gate, block);
        EXPECT_EQ (block.getSample (0, 0), 0.0f) << c.input << ": the first output comes from the empty look-ahead";
        EXPECT_FLOAT_EQ (block.getSample (0, 479), c.lastOutput) << c.input;
    }
}

// Processing a loud block opens the gate fully (gain 1). Preparing again then resets the gain to 0
// and rescales the attack time.
TEST (NoiseGateProcessor, PreparationStartsAFreshGate)
{
    Gate g (0.5f);
    auto loud = constantBlock (480, 0.5f);
    process (g.gate, loud);
    ASSERT_EQ (g.gate.getGate()->getGain(), 1.0);

    g.gate.prepareToPlay (44100.0, 256);
    EXPECT_EQ (g.gate.getGate()->getGain(), 0.0);
    auto next = constantBlock (256, 0.5f);
    process (g.gate, next);
    EXPECT_EQ (next.getSample (0, 0), 0.0f);
    // At 48000 Hz the attack is 48 samples; at 44100 Hz it is 48 × 44100 / 48000 = 44.1, which the
    // gate stores as 44.
    EXPECT_EQ (g.gate.getGate()->getAttackSamples(), 44);
}

// Blocks of another length than prepared are gated whole, without overrunning the work buffer.
TEST (NoiseGateProcessor, BlocksShorterAndLongerThanPrepared)
{
    // The gate is prepared for 64-sample blocks. 31 is shorter than that and 500 is longer. A
    // 31-sample block ends inside the look-ahead, so all of its output is zero.
    for (const auto samples : { 31, 64, 500 })
    {
        Gate g (0.5f, 64);
        auto block = constantBlock (samples, 0.5f);
        process (g.gate, block);

        // The gain ramps up during the 48-sample look-ahead, so the delayed
        // signal comes out whole.
        for (int i = 0; i < samples; ++i)
            ASSERT_FLOAT_EQ (block.getSample (0, i), i < 48 ? 0.0f : 0.5f) << samples << " at " << i;
    }
}

// Without a prepared gate the block comes back untouched. 0.01 is below the default trigger, so an
// unchanged last sample shows that no gating took place.
TEST (NoiseGateProcessor, UnpreparedPassesTheBlock)
{
    ambrel::NoiseGateProcessor gate;
    auto block = constantBlock (64, 0.01f);
    process (gate, block);
    EXPECT_EQ (block.getSample (0, 63), 0.01f);
}
