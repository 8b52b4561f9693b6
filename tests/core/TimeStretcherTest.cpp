#include "toolkit/TimeStretcher.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::sawtooth;

TEST (TimeStretcher, SpeedWithin1e5OfOneIsAPlainRead)
{
    const double rate = 16000;
    orvik::TimeStretcher ts (rate, 1.000005, 80, 60, 400);
    EXPECT_EQ (ts.getSpeedRatio(), 1.0);
    auto x = sawtooth (150, rate, 400);
    const double* in[] = { x.data() };
    ASSERT_EQ (ts.input().write (in, 400), 400);

    const int primed = 2 * 266 + 80; // two longest lags and one call's worth of spare
    std::vector<double> out ((size_t) (primed + 400));
    EXPECT_EQ (ts.process (out.data(), (int) out.size()), (int) out.size());
    for (int i = 0; i < primed; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ (out[(size_t) (primed + i)], x[(size_t) i]);
    EXPECT_EQ (ts.process (out.data(), 10), 0);
}

TEST (TimeStretcher, ConsumesInputAtTheSpeedRatio)
{
    // Fed frame by frame and asked for speed-scaled frames, as the pitch shifter does; over a
    // long run the input consumed per output produced approaches the speed ratio, the first
    // output is the primed silence, and the stretcher never runs dry.
    for (double speed : { 0.5, 0.8, 1.25, 2.0 })
    {
        const double rate = 44100;
        const int frame = 221;
        orvik::TimeStretcher ts (rate, speed, frame, 60, 400);
        auto x = sawtooth (140, rate, (int) rate * 2);
        std::vector<double> out ((size_t) (2 * frame));
        long produced = 0;
        double owed = 0;
        bool firstCall = true;
        for (size_t pos = 0; pos + frame <= x.size(); pos += frame)
        {
            const double* in[] = { x.data() + pos };
            ASSERT_EQ (ts.input().write (in, frame), frame);
            owed += frame / speed;
            int want = (int) owed;
            owed -= want;
            ASSERT_EQ (ts.process (out.data(), want), want) << speed << " at " << pos;
            if (firstCall)
            {
                for (int i = 0; i < want; ++i)
                    ASSERT_EQ (out[(size_t) i], 0.0) << speed;
            }
            firstCall = false;
            produced += want;
        }
        double consumed = (double) ts.input().totalRead();
        EXPECT_NEAR (consumed / produced, speed, 0.02 * speed) << speed;
    }
}
