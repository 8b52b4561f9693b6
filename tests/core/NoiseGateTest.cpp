/*
 * Drives a one-channel noise gate one sample at a time and checks the gain it keeps. The checks
 * cover the sample counts it derives from seconds, the ramp up while the input stays above the
 * trigger level, the hold, the decay to zero, and how far the output lags the input. Settings out
 * of range are clamped, and each clamp prints one diagnostic line, both at construction and
 * through the level setter. A two-channel variant is fed whole blocks in place and opens on the
 * signed sum of its channels.
 */
#include "toolkit/NoiseGate.h"
#include "toolkit/AmbNoiseGate.h"

#include "tests/support/CapturedDiagnostics.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs one sample through the gate and returns what came out.
double step (orvik::NoiseGate& gate, double x)
{
    // process takes arrays of channel pointers; one-element arrays make a one-channel block of one
    // sample, so the gain can be read after every sample.
    double y = 0;
    const double* in[] = { &x };
    double* out[] = { &y };
    gate.process (out, in, 1);
    return y;
}
} // namespace

TEST (NoiseGate, EngineSettingsAt44100)
{
    orvik::NoiseGate gate (44100, 0.005, 0.001, 0.02, 0.05);
    EXPECT_EQ (gate.state().getLookAheadLength(), 883);
    // An attack of 0.001 s at 44100 Hz is 44.1 samples, kept as 44; the hold of 0.02 s is 882.
    EXPECT_EQ (gate.state().getAttackSamples(), 44);
    EXPECT_EQ (gate.state().getHoldSamples(), 882);
}

TEST (NoiseGate, OpensRampsHoldsAndDecays)
{
    // 1000 Hz: attack 5 samples (step 0.2), hold 10, decay 4 (step 0.25); the signal comes out
    // 5 samples late, scaled by the gain from before each sample's update.
    orvik::NoiseGate gate (1000, 0.5, 0.005, 0.010, 0.004);
    std::vector<double> input = { 1, 1, 1 };
    input.resize (30, 0.0);

    std::vector<double> gains, outputs;
    for (double x : input)
    {
        outputs.push_back (step (gate, x));
        gains.push_back (gate.state().getGain());
    }

    // Three samples above the level ramp the gain by 0.2 each to 0.6, and the ramp stops with
    // them. The gain stays through the 10 hold samples (j 3 to 12), then falls 0.25 per sample to
    // 0.35 and 0.1, and stops at 0 rather than going negative.
    const std::vector<double> expectedGains = { 0.2, 0.4, 0.6, 0.6, 0.6,  0.6, 0.6, 0.6, 0.6,
                                                0.6, 0.6, 0.6, 0.6, 0.35, 0.1, 0,   0 };
    for (size_t j = 0; j < expectedGains.size(); ++j)
        EXPECT_NEAR (gains[j], expectedGains[j], 1e-12) << j;
    for (size_t j = 0; j < outputs.size(); ++j)
        EXPECT_NEAR (outputs[j], j >= 5 && j < 8 ? 0.6 : 0.0, 1e-12) << j;

    // The hold count stops once the hold is over, however long the silence lasts.
    for (int i = 0; i < 100000; ++i)
        step (gate, 0.0);
    // A hold count one past the hold length marks the hold as over.
    EXPECT_EQ (gate.state().getHoldCount(), gate.state().getHoldSamples() + 1);
}

TEST (NoiseGate, OpensOnPositiveExcursionsAboveTheLevelOnly)
{
    struct Case
    {
        double level;
        double value;
        bool opens;
    };
    // Only a value strictly above the level opens the gate: negative values never do, and a value
    // equal to the level, 0.3 or 1.0, does not.
    for (auto c : { Case { 0.0, -0.9, false }, Case { 0.0, 1e-9, true }, Case { 0.0, 0.0, false },
                    Case { 0.3, 0.3, false }, Case { 0.3, 0.31, true }, Case { 1.0, 1.0, false } })
    {
        orvik::NoiseGate gate (1000, c.level, 0.005, 0.01, 0.004);
        // 2000 samples at 1000 Hz outlast attack, hold and decay together, so a gate that never
        // opened ends at zero gain.
        for (int i = 0; i < 2000; ++i)
            step (gate, c.value);
        EXPECT_EQ (gate.state().getGain() > 0, c.opens) << c.level << " " << c.value;
    }
}

TEST (NoiseGate, ZeroAttackHasNoDelayAndOpensAtOnce)
{
    orvik::NoiseGate gate (1000, 0.1, 0.0, 0.01, 0.004);
    // With no attack the output is not delayed and the gain jumps straight to 1, but this first
    // sample is still scaled by the 0 it had before.
    EXPECT_EQ (step (gate, 0.5), 0.0); // the gain from before the first opening
    EXPECT_EQ (gate.state().getGain(), 1.0);
    EXPECT_EQ (step (gate, 0.7), 0.7);
}

TEST (NoiseGate, OutOfRangeSettingsAreClampedAndReported)
{
    struct Case
    {
        double level, attack, hold, decay;
        const char* message;
        double storedLevel, storedAttack;
    };
    // Each case puts one setting out of range. The level is clamped into 0 to 1, negative times
    // become 0, and an attack of 0.05 s is cut to 0.02 s. The message shows the given and the
    // stored value.
    for (auto c : { Case { 1.5, 0.001, 0.02, 0.05, "NoiseGate: triggerLevel(1.500000 -> 1.000000)\n", 1, 0.001 },
                    Case { -0.2, 0.001, 0.02, 0.05, "NoiseGate: triggerLevel(-0.200000 -> 0.000000)\n", 0, 0.001 },
                    Case { 0.5, 0.05, 0.02, 0.05, "NoiseGate: attackSeconds(0.050000 -> 0.020000)\n", 0.5, 0.02 },
                    Case { 0.5, -1, 0.02, 0.05, "NoiseGate: attackSeconds(-1.000000 -> 0.000000)\n", 0.5, 0 },
                    Case { 0.5, 0.001, -0.5, 0.05, "NoiseGate: holdSeconds(-0.500000 -> 0.000000)\n", 0.5, 0.001 },
                    Case { 0.5, 0.001, 0.02, -2, "NoiseGate: decaySeconds(-2.000000 -> 0.000000)\n", 0.5, 0.001 } })
    {
        // The capture is made afresh in each iteration, so each case sees only its own line.
        testsupport::CapturedDiagnostics diagnostics;
        orvik::NoiseGate gate (44100, c.level, c.attack, c.hold, c.decay);
        EXPECT_EQ (diagnostics.outLines(), std::vector<std::string> { c.message });
        EXPECT_EQ (gate.getTriggerLevel(), c.storedLevel);
        EXPECT_EQ (gate.state().getAttackSeconds(), c.storedAttack);
    }

    testsupport::CapturedDiagnostics diagnostics;
    orvik::NoiseGate gate (44100, 0.5, 0.001, 0.02, 0.05);
    // An in-range level prints nothing, so only the second call shows up.
    gate.setTriggerLevel (0.25);
    gate.setTriggerLevel (3);
    EXPECT_EQ (diagnostics.outLines(), std::vector<std::string> { "NoiseGate: triggerLevel(3.000000 -> 1.000000)\n" });
    EXPECT_EQ (gate.getTriggerLevel(), 1.0);
}

TEST (AmbNoiseGate, OpensOnTheSignedSumOverChannels)
{
    struct Case
    {
        double left, right;
        bool opens;
    };
    // Two channels at level 0.3: the threshold is 0.6.
    for (auto c : { Case { 0.6, -0.6, false }, Case { 0.29, 0.29, false }, Case { 0.31, 0.31, true },
                    Case { 0.9, -0.2, true }, Case { -0.9, -0.9, false } })
    {
        // The signed sums here are 0, 0.58, 0.62, 0.7 and -1.8 against 0.6, so a large negative
        // sum counts as below the threshold.
        amb::NoiseGate gate (1000, 2, 0.3, 0.005, 0.01, 0.004);
        std::vector<double> left (50, c.left), right (50, c.right);
        double* io[] = { left.data(), right.data() };
        // The same pointer array is both input and output, so the gate has to read each sample
        // before it writes it.
        gate.process (io, io, 50); // in place
        EXPECT_EQ (gate.getGain() > 0, c.opens) << c.left << " " << c.right;
        // The first output is zero whether or not the gate opens. When it opens, the last of the
        // 50 constant samples passes unchanged, so the gain has reached 1.
        EXPECT_EQ (left[0], 0.0);
        if (c.opens)
        {
            EXPECT_DOUBLE_EQ (left.back(), c.left);
            EXPECT_DOUBLE_EQ (right.back(), c.right);
        }
    }
}
