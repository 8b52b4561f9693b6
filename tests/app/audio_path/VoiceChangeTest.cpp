// Voice changes while the voice sounds, the whole way a command goes (the command invoker, the
// selection with the built-in packages, the audio service and its graph on a fake card): the
// voice in play fades out, the new engine's start-up silence and fade-in follow, and nothing
// in between steps further than the voices do themselves.
#include "tests/support/CommandedAudioPath.h"
#include "tests/support/ContinuousSpeech.h"
#include "tests/support/QuietDiagnostics.h"
#include "tests/support/VoiceChangeSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace testsupport;

// Named: the sources of this folder are compiled in batches.
namespace voicechange
{
constexpr double rate = 48000.0;
constexpr int block = 64; // short, so that two changes can come within 5 ms

// Without the room, which would smear a step over its tail.
inline const char* const dryRoom = R"(<PROCESSORSETUP ReverbLevel="0"/>)";

std::vector<float> sine()
{
    std::vector<float> x ((size_t) rate);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * (double) i / rate); // whole periods
    return x;
}

struct Rig : CommandedAudioPath
{
    Rig()
        : CommandedAudioPath (dryRoom)
    {
    }

    // The engine rate of the package at a place in the list (from 1).
    double engineRate (int order)
    {
        const auto* info = library->findPupackInfo (selector().findItemByOrder (order - 1).identifier);
        const auto package = info->openPupack();
        return package->getPrivate()->getSupportedRates().front();
    }

    // Plays the sound in a loop on the voice input for at least `seconds`, in whole blocks; the
    // left output is recorded.
    void play (const std::vector<float>& sound, double seconds)
    {
        for (int done = 0; done < (int) (seconds * rate); done += block)
        {
            juce::AudioBuffer<float> in (4, block);
            in.clear();
            for (int i = 0; i < block; ++i, ++fed)
                in.setSample (0, i, sound[(size_t) (fed % (long) sound.size())]);
            const auto out = card.process (in);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
        }
    }

    long position() const { return (long) left.size(); }

    long fed = 0;
    std::vector<float> left;
};

// What happens at a change, and what is judged: a voice chosen by number (as by "/VOICEn" or
// Ctrl+n), optionally a second one shortly after, or the bypass turned on a while before.
struct Change
{
    int order;
    int secondOrder = 0; // chosen this many blocks after the first, when not 0
    int blocksToSecond = 0;
    bool bypassedBefore = false; // the choice ends the bypass
};

// Twenty changes through the first nine packages: each to one of the same engine rate as the
// voice in play and of another in turn, as far as the packages allow; the seventh twice within
// 5 ms, the thirteenth after a bypass.
std::vector<Change> plan (Rig& rig)
{
    std::vector<double> rates { 0.0 };
    const int count = std::min (9, rig.selector().getNumItems());
    for (int order = 1; order <= count; ++order)
        rates.push_back (rig.engineRate (order));

    std::vector<Change> changes;
    int current = 1, cursor = 1;
    const auto pick = [&] (bool sameRate)
    {
        for (int tries = 0; tries < 2 * count; ++tries)
        {
            cursor = cursor % count + 1;
            const bool fits = tries >= count || (rates[(size_t) cursor] == rates[(size_t) current]) == sameRate;
            if (cursor != current && fits)
                return cursor;
        }
        return current % count + 1;
    };
    for (int k = 1; k <= 20; ++k)
    {
        Change c { pick (k % 2 == 0) };
        current = c.order;
        if (k == 7)
        {
            c.secondOrder = pick (false);
            c.blocksToSecond = 3; // 4 ms
            current = c.secondOrder;
        }
        c.bypassedBefore = k == 13;
        changes.push_back (c);
    }
    return changes;
}

// Plays the sound through the twenty changes; where each came.
std::vector<long> changeVoices (Rig& rig, const std::vector<float>& sound, const std::vector<Change>& changes)
{
    const auto choose = [&rig] (int order) { rig.perform (CommandID::selectModelOrder1 + order - 1); };
    choose (1);
    rig.play (sound, 1.0);

    std::vector<long> at;
    for (size_t k = 0; k < changes.size(); ++k)
    {
        const auto& c = changes[k];
        if (c.bypassedBefore)
        {
            rig.perform (CommandID::changeBypassOn);
            rig.play (sound, 0.8);
        }
        at.push_back (rig.position());
        choose (c.order);
        if (c.secondOrder != 0)
        {
            rig.play (sound, (double) (c.blocksToSecond * block) / rate);
            choose (c.secondOrder);
        }
        // Varied moments: in the sound's course and against the fade's 240 samples.
        rig.play (sound, 0.8 + (double) ((k * 7) % 11 * block) / rate);
    }
    return at;
}

std::string describe (const std::vector<Change>& changes, const std::vector<StepsAroundAChange>& steps)
{
    std::string text;
    for (size_t k = 0; k < steps.size(); ++k)
        text += "change " + std::to_string (k + 1) + " to " + std::to_string (changes[k].order) + ": largest "
                + std::to_string (steps[k].largest) + ", own " + std::to_string (steps[k].own) + " ("
                + std::to_string (steps[k].ratio()) + "x)\n";
    return text;
}
} // namespace voicechange

// A sine and a speech recording on the voice, the voice changed twenty times each: within
// 0.7 s after each change, no step beyond 1.5 times the larger of the two voices' own steps.
// A change that cut the voice in play off steps by the voice's whole level, some 20 times its
// own largest step.
TEST (VoiceChange, NoStepBeyondTheVoicesOwnAtTwentyChanges)
{
    CapturedLines quiet; // the engines' build lines
    const std::pair<const char*, std::vector<float>> sounds[] = { { "a sine", voicechange::sine() },
                                                                  { "speech", continuousSpeech (voicechange::rate) } };
    for (const auto& [name, sound] : sounds)
    {
        SCOPED_TRACE (name);
        ScopedHome home;
        voicechange::Rig rig;
        ASSERT_TRUE (rig.card.open (voicechange::rate, voicechange::block));
        ASSERT_GE (rig.selector().getNumItems(), 3);

        const auto changes = voicechange::plan (rig);
        const auto at = voicechange::changeVoices (rig, sound, changes);
        const auto steps = stepsAroundChanges (rig.left, voicechange::rate, at);

        bool clean = true;
        for (const auto& s : steps)
        {
            EXPECT_GT (s.own, 0.0f) << "no sound around the change at " << s.at;
            clean = clean && s.largest <= 1.5f * s.own;
        }
        EXPECT_TRUE (clean) << voicechange::describe (changes, steps);
    }
}
