// The ducking processor keyed by a voice channel, driven offline.
#include <gtest/gtest.h>

#include "audio/DuckingProcessor.h"

#include <cmath>
#include <functional>

namespace
{
constexpr float weak = 0.08f;
constexpr float strong = 0.025f;
constexpr float releaseStep = 1.000078f;

struct Ducker
{
    explicit Ducker (int choice)
    {
        ducking.setPlayConfigDetails (3, 2, 48000.0, blockSize);
        setChoice (choice);
        ducking.prepareToPlay (48000.0, blockSize);
    }

    void setChoice (int choice) { ducking.getParameters()[0]->setValue (static_cast<float> (choice) * 0.5f); }

    // Runs `samples` samples of background 1.0 on both sides with the given key;
    // returns the last left background sample that left the node.
    float run (int samples, const std::function<float (int)>& key)
    {
        float last = 1.0f;
        for (int done = 0; done < samples; done += blockSize)
        {
            const auto n = std::min (blockSize, samples - done);
            juce::AudioBuffer<float> block (3, n);
            for (int i = 0; i < n; ++i)
            {
                block.setSample (0, i, 1.0f);
                block.setSample (1, i, 1.0f);
                block.setSample (2, i, key (done + i));
            }
            juce::MidiBuffer midi;
            ducking.processBlock (block, midi);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ (block.getSample (2, i), key (done + i)) << "the key leaves unchanged";
            EXPECT_EQ (block.getSample (0, n - 1), block.getSample (1, n - 1));
            last = block.getSample (0, n - 1);
        }
        return last;
    }

    float run (int samples, float keyLevel)
    {
        return run (samples, [keyLevel] (int i) { return (i % 2 == 0) ? keyLevel : -keyLevel; });
    }

    float gain() const { return ducking.currentGain.load(); }

    static constexpr int blockSize = 480;
    DuckingProcessor ducking;
};

// While ducked the gain sits at the target, nudged by at most one release step.
void expectHeldAt (float gain, float target)
{
    EXPECT_GE (gain, target);
    EXPECT_LE (gain, target * releaseStep * 1.000001f);
}
} // namespace

TEST (Ducking, ParameterAndName)
{
    DuckingProcessor ducking;
    auto* p = dynamic_cast<juce::AudioParameterChoice*> (ducking.getParameters()[0]);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (ducking.getParameters().size(), 1);
    EXPECT_EQ (p->getParameterID(), "Ducking Level");
    EXPECT_EQ (p->getName (100), "Ducking Level");
    EXPECT_EQ (p->choices, juce::StringArray ({ "OFF", "WEAK", "STRONG" }));
    EXPECT_EQ (p->getIndex(), 0);
    EXPECT_EQ (ducking.getName(), "Ducking");
}

// A key of amplitude 0.03 fills the 4410-sample window past RMS 0.02 after
// 1961 samples; the background then falls by 0.994 per sample to the target.
TEST (Ducking, LoudKeyPullsTheBackgroundToTheChoiceTarget)
{
    struct Case
    {
        int choice;
        float target;
        int samplesToTarget; // after ducking starts
    };
    const Case cases[] = { { 0, 1.0f, 0 }, { 1, weak, 420 }, { 2, strong, 613 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        Ducker d (c.choice);
        EXPECT_EQ (d.ducking.getTargetGain(), c.target);

        d.run (1960, 0.03f);
        EXPECT_FALSE (d.ducking.isDucking.load()) << "the zero-padded window is still below the threshold";
        EXPECT_EQ (d.gain(), 1.0f);

        d.run (1, 0.03f);
        EXPECT_TRUE (d.ducking.isDucking.load());

        if (c.samplesToTarget > 10)
        {
            d.run (c.samplesToTarget - 10, 0.03f);
            EXPECT_GT (d.gain(), c.target) << "not there yet";
        }
        const auto out = d.run (20, 0.03f);
        expectHeldAt (d.gain(), c.target);
        EXPECT_NEAR (out, c.target, c.target * 1e-4f);
    }
}

// OFF never touches the background but the indicators still follow the voice.
TEST (Ducking, OffKeepsUnityGainWhileStateFollowsTheKey)
{
    Ducker d (0);
    d.run (8000, 0.03f);
    EXPECT_TRUE (d.ducking.isDucking.load());
    EXPECT_EQ (d.gain(), 1.0f);
    d.run (8820, 0.0f);
    EXPECT_FALSE (d.ducking.isDucking.load());
    EXPECT_EQ (d.gain(), 1.0f);
}

TEST (Ducking, HysteresisHoldsBetweenThresholdsAndReleasesBelow)
{
    Ducker d (1);
    d.run (8820, 0.03f);
    ASSERT_TRUE (d.ducking.isDucking.load());

    // RMS 0.01 lies between 0.005 and 0.02: still ducked.
    d.run (8820, 0.01f);
    EXPECT_TRUE (d.ducking.isDucking.load());
    expectHeldAt (d.gain(), weak);

    // RMS 0.004 is below the release threshold once the window has refilled.
    d.run (4410, 0.004f);
    EXPECT_FALSE (d.ducking.isDucking.load());
    const auto released = d.gain();
    EXPECT_GT (released, weak * releaseStep * 1.0001f);
    EXPECT_LT (released, 1.0f);

    // The release rises by 1.000078 per sample.
    d.run (1000, 0.004f);
    EXPECT_NEAR (d.gain(), released * std::pow (releaseStep, 1000.0f), 1e-5f);

    // ...and ends at exactly 1 (0.08 -> 1 takes about 32,400 samples).
    d.run (40000, 0.004f);
    EXPECT_EQ (d.gain(), 1.0f);
}

TEST (Ducking, StrongToWeakWhileDuckingRisesAndHoldsAtWeak)
{
    Ducker d (2);
    d.run (8820, 0.03f);
    expectHeldAt (d.gain(), strong);

    d.setChoice (1);
    d.run (4800, 0.03f);
    EXPECT_NEAR (d.gain(), strong * std::pow (releaseStep, 4800.0f), 1e-5f) << "rising, not jumping";
    EXPECT_LT (d.gain(), weak);

    d.run (14400, 0.03f); // 0.025 -> 0.08 takes about 14,900 samples
    expectHeldAt (d.gain(), weak);
}

// Loud varied speech followed by digital silence can leave the running sum a
// hair below zero; the ducking must still end.
TEST (Ducking, DigitalSilenceAfterSpeechEndsDucking)
{
    for (const auto seed : { 8, 16, 20, 24 })
    {
        SCOPED_TRACE (seed);
        Ducker d (2);
        juce::Random random (seed);
        std::vector<float> speech (3 * 4410);
        for (auto& s : speech)
            s = (random.nextFloat() * 2.0f - 1.0f) * std::array<float, 3> { 1.0f, 0.01f, 0.3f }[random.nextInt (3)];

        d.run (static_cast<int> (speech.size()), [&speech] (int i) { return speech[static_cast<size_t> (i)]; });
        ASSERT_TRUE (d.ducking.isDucking.load());
        d.run (4410 + 960, 0.0f);
        EXPECT_FALSE (d.ducking.isDucking.load());
        EXPECT_GT (d.gain(), strong * 1.01f);
    }
}

TEST (Ducking, PrepareRestartsTheWindowAndTheGain)
{
    Ducker d (2);
    d.run (8820, 0.03f);
    ASSERT_TRUE (d.ducking.isDucking.load());

    d.ducking.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (d.ducking.isDucking.load());
    EXPECT_EQ (d.gain(), 1.0f);

    // The window holds zeros again: 1960 loud samples stay below the threshold.
    d.run (1960, 0.03f);
    EXPECT_FALSE (d.ducking.isDucking.load());
}

TEST (Ducking, ResetChoosesOffAndNotifiesOnlyOnChange)
{
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        int changes = 0;
    };

    for (const auto& [choice, expected] : { std::pair { 2, 1 }, std::pair { 0, 0 } })
    {
        DuckingProcessor ducking;
        auto* p = ducking.getParameters()[0];
        p->setValue (static_cast<float> (choice) * 0.5f);
        Listener listener;
        p->addListener (&listener);
        ducking.reset();
        EXPECT_EQ (p->getValue(), 0.0f);
        EXPECT_EQ (listener.changes, expected) << choice;
        p->removeListener (&listener);
    }
}
