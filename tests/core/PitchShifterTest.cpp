/*
 * Runs orvik::PitchShifter over test signals in fixed frames, working in place, and checks three
 * things: the output keeps its length, the pitch measured on it has moved by the ratio, and the
 * "buffer underrun" and "buffer overrun" lines counted by CapturedDiagnostics stay at zero.
 * isValid reports whether the constructor accepted its ratio and frame size, and a refused shifter
 * leaves frames untouched. Two tests reach into the shifter's time stretcher through
 * getTimeStretcher. One drains the stretcher to force an underrun. The other reads its input
 * backlog after every frame to show that the delay settles into a band and stays there.
 */
#include "toolkit/PitchShifter.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/SptkReference.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

using testsupport::measureF0;
using testsupport::sawtooth;

TEST (PitchShifter, ShiftsASawtoothByTheRatioKeepingItsLength)
{
    // Pairs a sample rate with its frame size; 80 samples at 16000 Hz and 221 at 44100 Hz are each
    // about 5 ms.
    struct Rate
    {
        double rate;
        int frame;
    };
    for (auto [rate, frame] : { Rate { 16000, 80 }, Rate { 44100, 221 } })
        for (double ratio : { 0.5, 0.8, 1.25, 2.0 })
        {
            testsupport::CapturedDiagnostics diagnostics;
            const double f0 = 150;
            orvik::PitchShifter shifter (rate, ratio, frame, 60, 400);
            ASSERT_TRUE (shifter.isValid());

            // Rounds 0.8 s down to whole frames so the copy below never reads past the end: 12800
            // samples at 16000 Hz, and 35139 (159 frames of 221) at 44100 Hz.
            auto x = sawtooth (f0, rate, (int) (0.8 * rate) / frame * frame);
            std::vector<double> y;
            std::vector<double> block ((size_t) frame);
            for (size_t pos = 0; pos < x.size(); pos += (size_t) frame)
            {
                std::copy (x.begin() + (long) pos, x.begin() + (long) pos + frame, block.begin());
                // Input and output are the same block, so the shift happens in place; every frame
                // must report ok and no other flag.
                EXPECT_EQ (shifter.processFrame (block.data(), block.data(), frame), orvik::PitchShifter::ok);
                y.insert (y.end(), block.begin(), block.end());
            }
            // A pitch shift changes frequency, not duration, so the frame-by-frame output must add
            // up to exactly the input length.
            ASSERT_EQ (y.size(), x.size());

            // Past the start-up (primed silence and the first crossfades).
            const int skip = (int) (0.3 * rate);
            double measured = measureF0 (y.data() + skip, (int) y.size() - skip, rate);
            // The tolerance scales with the ratio: at ratio 2 the 150 Hz input must measure 291 to
            // 309 Hz.
            EXPECT_NEAR (measured / f0, ratio, 0.03 * ratio) << "rate " << rate << " ratio " << ratio;
            EXPECT_EQ (diagnostics.countOut ("buffer underrun\n"), 0) << rate << " " << ratio;
            EXPECT_EQ (diagnostics.countOut ("buffer overrun\n"), 0) << rate << " " << ratio;
        }
}

TEST (PitchShifter, RefusesRatiosAndSizesItCannotServe)
{
    struct Case
    {
        double ratio;
        int maxProcSamples;
        bool valid;
        int messages;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ratios from 0.5 to 2.0 inclusive are accepted; 0.49, 2.01, zero, negative, NaN and infinite
    // ratios are refused. A maxProcSamples of 8192 passes, while 8193 and 0 are refused.
    for (auto c : { Case { 0.5, 221, true, 0 }, Case { 2.0, 221, true, 0 }, Case { 2.01, 221, false, 0 },
                    Case { 0.49, 221, false, 0 }, Case { 0, 221, false, 0 }, Case { -1.25, 221, false, 0 },
                    Case { nan, 221, false, 0 }, Case { inf, 221, false, 0 }, Case { 1.25, 8192, true, 0 },
                    Case { 1.25, 8193, false, 1 }, Case { 1.25, 0, false, 0 } })
    {
        testsupport::CapturedDiagnostics diagnostics;
        orvik::PitchShifter shifter (44100, c.ratio, c.maxProcSamples, 60, 400);
        EXPECT_EQ (shifter.isValid(), c.valid) << c.ratio << " " << c.maxProcSamples;
        // Only the 8193 case prints the size message; every other refusal is silent.
        EXPECT_EQ (diagnostics.countOut ("maxProcSamples has to be less than 8192.\n"), c.messages);
        if (! c.valid)
        {
            std::vector<double> block (221, 0.25);
            // The return code of a refused shifter is not checked here, only that the block still
            // holds its input.
            shifter.processFrame (block.data(), block.data(), 221);
            EXPECT_EQ (block[0], 0.25); // refused shifter leaves the frame alone
        }
    }
}

TEST (PitchShifter, ShortInputIsReportedAsUnderrunAndProcessingGoesOn)
{
    testsupport::CapturedDiagnostics diagnostics;
    orvik::PitchShifter shifter (16000, 1.25, 80, 60, 400);
    std::vector<double> x (80, 0.0);
    // Drain the stretcher's input by hand: it cannot deliver what the resampler needs.
    std::vector<double> sink (2000);
    // Pulling 2000 samples out leaves less buffered than the next 80-sample frame needs at ratio
    // 1.25.
    shifter.getTimeStretcher().process (sink.data(), 2000);
    // The result is a set of flags, so masking with underrun checks that bit whatever else is set.
    EXPECT_EQ (shifter.processFrame (x.data(), x.data(), 80) & orvik::PitchShifter::underrun,
               orvik::PitchShifter::underrun);
    EXPECT_GE (diagnostics.countOut ("buffer underrun\n"), 1);
}

TEST (PitchShifter, EveryRatioRunsWithoutUnderrunsAtAFixedDelay)
{
    // Speech and an 80 Hz sawtooth at the built-in packages' rate, every ratio from 0.5 to 2 in
    // steps of 0.05: once the first second has passed the stretcher never runs dry, its backlog
    // stays in the band it settled into (the delay does not wander), and the pitch is right.
    const double rate = 44100;
    const int frame = 221;
    const auto speechFile = testsupport::speechFixture ("low", 44100);
    // Both the generated speech and the external pitch tracker are needed; without either, the
    // test is skipped rather than failed.
    if (! std::filesystem::exists (speechFile))
        GTEST_SKIP() << "the test speech was not generated in this build";
    if (! std::filesystem::exists (std::filesystem::path (testsupport::sptkFolder()) / "pitch"))
        GTEST_SKIP() << "the reference pitch tracker is not installed";
    auto speech = testsupport::readMono16 (speechFile);
    // Clips the speech to at most 4 s of whole frames: 4 * 44100 = 176400, giving 798 frames or
    // 176358 samples.
    speech.resize (std::min (speech.size(), (size_t) (4 * rate)) / frame * frame);
    // More than 3 s is required so that at least a second of samples is checked after the
    // two-second settling period.
    ASSERT_GT (speech.size(), (size_t) (3 * rate));
    const auto saw = sawtooth (80, rate, (int) (4 * rate) / frame * frame);
    const double speechF0 = testsupport::medianF0 (speech, rate, 60, 400);
    // The median pitch must lie inside the 60 to 400 Hz search band; a result of 60 or less fails
    // the test.
    ASSERT_GT (speechF0, 60.0);

    struct Signal
    {
        const char* name;
        const std::vector<double>& samples;
        double f0, lowHz, highHz;
    };
    // The sawtooth gets a narrow 50 to 120 Hz search band around its 80 Hz fundamental; speech
    // uses the same 60 to 400 Hz band as the shifter.
    const Signal signals[] = { { "speech", speech, speechF0, 60, 400 }, { "sawtooth", saw, 80, 50, 120 } };
    // 31 steps cover ratios from 0.5 to 2.0 in steps of 0.05, and each ratio is run once for each
    // signal.
    for (int step = 0; step <= 30; ++step)
        for (const auto& signal : signals)
        {
            const double ratio = 0.5 + 0.05 * step;
            SCOPED_TRACE (testing::Message() << signal.name << " at ratio " << ratio);
            testsupport::CapturedDiagnostics diagnostics;
            orvik::PitchShifter shifter (rate, ratio, frame, 60, 400);
            ASSERT_TRUE (shifter.isValid());

            const auto& x = signal.samples;
            std::vector<double> y;
            std::vector<double> block ((size_t) frame);
            // lowest starts far above any backlog so that the first reading in the second phase
            // replaces it.
            int startUpUnderruns = 0, lowest = 1 << 30, highest = 0;
            bool settled = true;
            for (size_t pos = 0; pos < x.size(); pos += (size_t) frame)
            {
                std::copy (x.begin() + (long) pos, x.begin() + (long) pos + frame, block.begin());
                shifter.processFrame (block.data(), block.data(), frame);
                y.insert (y.end(), block.begin(), block.end());
                const int backlog = shifter.getTimeStretcher().input().readable();
                // First second: only note how many underruns occurred during start-up. Second
                // second: record the backlog's range. After that: every backlog must stay within
                // that range widened by one frame, so a range of 500 to 900 accepts 279 to 1121.
                if (pos < (size_t) rate)
                    startUpUnderruns = diagnostics.countOut ("buffer underrun\n");
                else if (pos < (size_t) (2 * rate))
                {
                    lowest = std::min (lowest, backlog);
                    highest = std::max (highest, backlog);
                }
                else
                    settled = settled && backlog >= lowest - frame && backlog <= highest + frame;
            }
            EXPECT_EQ (y.size(), x.size());
            // Underruns during the first second are allowed; any later one fails the test.
            EXPECT_EQ (diagnostics.countOut ("buffer underrun\n") - startUpUnderruns, 0);
            EXPECT_EQ (diagnostics.countOut ("buffer overrun\n"), 0);
            EXPECT_TRUE (settled) << "the backlog left " << lowest << " .. " << highest;

            // Half a second is 22050 samples at this rate.
            const auto skip = (long) rate / 2; // past the primed silence and the first crossfades
            const std::vector<double> shifted (y.begin() + skip, y.end());
            const double expected = signal.f0 * ratio;
            // The search band moves with the ratio: the sawtooth at ratio 2 is searched from 100
            // to 240 Hz for an expected 160 Hz.
            EXPECT_NEAR (testsupport::medianF0 (shifted, rate, signal.lowHz * ratio, signal.highHz * ratio) / expected,
                         1.0, 0.03);
        }
}
