#include "toolkit/PitchShifter.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using testsupport::measureF0;
using testsupport::sawtooth;

TEST (PitchShifter, ShiftsASawtoothByTheRatioKeepingItsLength)
{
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

            auto x = sawtooth (f0, rate, (int) (0.8 * rate) / frame * frame);
            std::vector<double> y;
            std::vector<double> block ((size_t) frame);
            for (size_t pos = 0; pos < x.size(); pos += (size_t) frame)
            {
                std::copy (x.begin() + (long) pos, x.begin() + (long) pos + frame, block.begin());
                EXPECT_EQ (shifter.processFrame (block.data(), block.data(), frame), orvik::PitchShifter::ok);
                y.insert (y.end(), block.begin(), block.end());
            }
            ASSERT_EQ (y.size(), x.size());

            // Past the start-up (primed silence and the first crossfades).
            const int skip = (int) (0.3 * rate);
            double measured = measureF0 (y.data() + skip, (int) y.size() - skip, rate);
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
    for (auto c : { Case { 0.5, 221, true, 0 }, Case { 2.0, 221, true, 0 }, Case { 2.01, 221, false, 0 },
                    Case { 0.49, 221, false, 0 }, Case { 0, 221, false, 0 }, Case { -1.25, 221, false, 0 },
                    Case { nan, 221, false, 0 }, Case { inf, 221, false, 0 }, Case { 1.25, 8192, true, 0 },
                    Case { 1.25, 8193, false, 1 }, Case { 1.25, 0, false, 0 } })
    {
        testsupport::CapturedDiagnostics diagnostics;
        orvik::PitchShifter shifter (44100, c.ratio, c.maxProcSamples, 60, 400);
        EXPECT_EQ (shifter.isValid(), c.valid) << c.ratio << " " << c.maxProcSamples;
        EXPECT_EQ (diagnostics.countOut ("maxProcSamples has to be less than 8192.\n"), c.messages);
        if (! c.valid)
        {
            std::vector<double> block (221, 0.25);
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
    shifter.getTimeStretcher().process (sink.data(), 2000);
    EXPECT_EQ (shifter.processFrame (x.data(), x.data(), 80) & orvik::PitchShifter::underrun,
               orvik::PitchShifter::underrun);
    EXPECT_GE (diagnostics.countOut ("buffer underrun\n"), 1);
}
