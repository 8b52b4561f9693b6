// The program on a JACK server of its own, a sine and then speech on its voice input, the voice
// changed twenty times by OSC and by its keys, as a listener would try it: recorded downstream,
// no change steps further than the voices do themselves.
#include "package/Pupack.h"

#include "tests/support/ContinuousSpeech.h"
#include "tests/support/OscDatagrams.h"
#include "tests/support/RemoteControlProgram.h"
#include "tests/support/VoiceChangeSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{
constexpr double rate = 48000;

long samplesOf (double seconds) { return (long) std::lround (seconds * rate); }

std::vector<float> sine()
{
    std::vector<float> x ((size_t) rate);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * (double) i / rate);
    return x;
}

// How a change is made. Packages by list number, as the library orders the built-in ones in the
// client run mode; the engine rates are checked below.
struct Event
{
    enum How
    {
        osc,
        keys
    } how;
    int order;
    int secondOrder = 0;   // sent right after the first, in the same moment
    bool bypassed = false; // Ctrl+0 a while before: the choice ends the bypass
};

// The start of the first stretch of at least `seconds` within 1e-4 of zero in [from, to): a new
// engine's start-up silence. -1 if none.
long silenceIn (const std::vector<float>& x, long from, long to, double seconds = 0.08)
{
    long run = 0;
    for (long i = from; i < to; ++i)
    {
        run = std::abs (x[(size_t) i]) < 1e-4f ? run + 1 : 0;
        if (run >= samplesOf (seconds))
            return i + 1 - run;
    }
    return -1;
}
} // namespace

TEST (VoiceChangeOnJack, TwentyChangesByOscAndKeysWithoutAStep)
{
    ClientModeProgram program;
    ASSERT_TRUE (program.isReady());
    // Without the room, which would smear a step over its tail.
    writeSettingsSections (program.machine.settings(),
                           { { "AudioProcessorParameters", R"(<PROCESSORSETUP ReverbLevel="0"/>)" } });
    ASSERT_TRUE (program.start()) << program.parlune->output();
    auto& x = program.machine.x;
    const auto window = program.window;

    // The sine plays first and records the program's first output; the speech waits silent. A
    // sanitized program on two busy cores takes seconds to build each engine: room for all that.
    const auto seconds = 300.0;
    JackVoiceClient sineVoice (sine(), (size_t) (seconds * rate));
    JackVoiceClient speechVoice (continuousSpeech (rate), 0);
    speechVoice.setSounding (false);
    ASSERT_TRUE (sineVoice.isActive() && speechVoice.isActive());
    const std::pair<std::string, std::string> wiring[] = { { sineVoice.voicePort(), "Parlune:in_1" },
                                                           { speechVoice.voicePort(), "Parlune:in_1" },
                                                           { "Parlune:out_1", sineVoice.capturePort() } };
    size_t wired = 0;
    ASSERT_TRUE (waitUntil ("the program's JACK ports",
                            [&]
                            {
                                while (wired < std::size (wiring)
                                       && sineVoice.connectPorts (wiring[wired].first, wiring[wired].second))
                                    ++wired;
                                return wired == std::size (wiring);
                            }));

    ASSERT_TRUE (connectFromOscPage (x, window, program.port));
    ASSERT_TRUE (pressKeys (window, "ctrl+comma")); // the panel closes; the keys go to the window
    juce::DatagramSocket sender;
    const auto sendOsc = [&] (int order)
    {
        const auto message = oscMessage ("/VOICE" + std::to_string (order));
        return sender.write ("127.0.0.1", program.port, message.data(), (int) message.size()) == (int) message.size();
    };

    const Event events[] = {
        { Event::osc, 2 },
        { Event::keys, 3 },
        { Event::osc, 4 },
        { Event::keys, 5 },
        { Event::osc, 6, 7 },
        { Event::osc, 8 }, // by OSC: X gives Ctrl+8 as the DEL control character
        { Event::osc, 9 },
        { Event::keys, 1 },
        { Event::osc, 3 },
        { Event::keys, 2, 0, true },
        // speech from here on
        { Event::osc, 5 },
        { Event::keys, 4 },
        { Event::osc, 7 },
        { Event::keys, 6 },
        { Event::osc, 8, 1 },
        { Event::keys, 9 },
        { Event::osc, 2 },
        { Event::keys, 3 },
        { Event::osc, 1 },
        { Event::keys, 5 },
    };

    ASSERT_TRUE (sendOsc (1));
    sineVoice.startCapture();
    const auto& recording = sineVoice.getCaptured();
    const auto captured = [&] { return (long) sineVoice.capturedSoFar(); };
    const auto waitFor = [&] (long position)
    {
        if ((size_t) position > recording.size())
            return ::testing::AssertionFailure() << "the recording is too short to reach " << position;
        return waitMovingPointer (x, window, "the recording to reach " + std::to_string (position),
                                  [&] { return captured() >= position; });
    };

    // The end of a silence, once recorded; and where a change whose engine's silence starts there
    // counts as having taken effect, for the new voice's own steps to be taken from its settled
    // sound on: its fade-in lasts 0.05 s, and a silence longer than one engine's holds two.
    const auto soundAfter = [&] (long silence)
    {
        long end = silence;
        EXPECT_TRUE (waitMovingPointer (x, window, "the sound after a silence",
                                        [&]
                                        {
                                            while (end < captured() && std::abs (recording[(size_t) end]) < 1e-4f)
                                                ++end;
                                            return end < captured();
                                        }));
        return end;
    };
    const auto settledFrom = [&] (long silence)
    { return std::max (silence, soundAfter (silence) - samplesOf (0.15)) - samplesOf (0.05); };

    std::vector<StepsAroundAChange> steps;
    long next = samplesOf (1.5);
    for (size_t k = 0; k < std::size (events); ++k)
    {
        const auto& e = events[k];
        SCOPED_TRACE ("change " + std::to_string (k + 1));
        if (k == 10)
        {
            sineVoice.setSounding (false);
            speechVoice.setSounding (true);
            next = captured() + samplesOf (0.7);
        }
        if (e.bypassed)
        {
            ASSERT_TRUE (waitFor (next));
            ASSERT_TRUE (pressKeys (window, "ctrl+0"));
            next = captured() + samplesOf (0.8);
        }
        ASSERT_TRUE (waitFor (next));
        const auto sent = captured();
        const auto xrunsBefore = sineVoice.xrunsReported();
        if (e.how == Event::osc)
        {
            ASSERT_TRUE (sendOsc (e.order));
            if (e.secondOrder != 0)
            {
                ASSERT_TRUE (sendOsc (e.secondOrder));
            }
        }
        else
        {
            ASSERT_TRUE (pressKeys (window, "ctrl+" + std::to_string (e.order)));
            if (e.secondOrder != 0)
            {
                ASSERT_TRUE (pressKeys (window, "ctrl+" + std::to_string (e.secondOrder)));
            }
        }

        long at = sent, lastAt = sent + samplesOf (0.5);
        if (! e.bypassed)
        {
            // Where the change took effect: the new engine's start-up silence, and a second one
            // soon after it for two choices in a row. Without one in ten seconds of recording the
            // change never took effect, unless the server dropped cycles meanwhile: a machine too
            // busy to run the program in real time (a sanitized one beside other tests, say) lets
            // nothing be judged.
            long silence = -1;
            ASSERT_TRUE (waitMovingPointer (x, window, "the new engine's start-up silence",
                                            [&]
                                            {
                                                silence = silenceIn (recording, sent, captured());
                                                return silence >= 0 || captured() >= sent + samplesOf (10.0)
                                                       || sineVoice.captureComplete();
                                            }));
            if (silence < 0 && sineVoice.xrunsReported() > xrunsBefore)
            {
                EXPECT_EQ (closeAndWait (x, window, *program.parlune), 0) << program.parlune->output();
                GTEST_SKIP() << "the server reported " << sineVoice.xrunsReported() - xrunsBefore
                             << " xruns in the ten seconds after the change, and no start-up silence came";
            }
            ASSERT_GE (silence, 0) << "no start-up silence within ten seconds of recording after the change";
            at = silence - samplesOf (0.05);
            lastAt = settledFrom (silence);
            if (e.secondOrder != 0)
            {
                // The second engine may come after the first one's sound began.
                const auto sound = soundAfter (silence);
                ASSERT_TRUE (waitFor (sound + samplesOf (0.5)));
                if (const auto second = silenceIn (recording, sound, sound + samplesOf (0.5)); second >= 0)
                    lastAt = settledFrom (second);
            }
        }
        ASSERT_TRUE (waitFor (lastAt + samplesOf (StepsAroundAChange::judgedSeconds)));
        steps.push_back (stepsAround (recording, rate, at, lastAt));
        // Varied moments for the next change, as soon as the measure lets it come.
        next = lastAt + samplesOf (StepsAroundAChange::judgedSeconds + 0.05 + 0.013 * (double) (k % 7));
    }

    // A stretch the server reported an xrun in may skip a cycle in the recording: a step no
    // program makes. Such changes are not judged; most must be.
    const auto xruns = sineVoice.xrunPositions();
    const auto overlapsAnXrun = [&] (const StepsAroundAChange& s)
    {
        const auto from = s.at - samplesOf (StepsAroundAChange::oldSeconds + 0.1);
        const auto to = s.at + samplesOf (2.0);
        return std::any_of (xruns.begin(), xruns.end(), [&] (size_t p) { return (long) p >= from && (long) p <= to; });
    };
    bool clean = true;
    size_t judged = 0;
    std::string text;
    for (size_t k = 0; k < steps.size(); ++k)
    {
        const auto& s = steps[k];
        const bool skipped = overlapsAnXrun (s);
        if (! skipped)
        {
            ++judged;
            clean = clean && s.own > 0.0f && s.largest <= 1.5f * s.own;
        }
        text += "change " + std::to_string (k + 1) + ": largest " + std::to_string (s.largest) + ", own "
                + std::to_string (s.own) + " (" + std::to_string (s.ratio()) + "x)" + (skipped ? ", an xrun: not judged" : "") + "\n";
    }
    EXPECT_TRUE (clean) << text;
    std::printf ("%s", text.c_str());
    EXPECT_EQ (closeAndWait (x, window, *program.parlune), 0) << program.parlune->output();
    // A machine that drops most cycles leaves too little to judge; that is no fault of the program.
    if (judged < 10u)
        GTEST_SKIP() << "the server reported " << sineVoice.xrunsReported() << " xruns: only " << judged
                     << " changes could be judged";
}
