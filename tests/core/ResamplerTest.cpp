#include "toolkit/Resampler.h"
#include "toolkit/Delay.h"

#include <gtest/gtest.h>

#include <vector>

TEST (Resampler, FirstFrameNeedAtRatio1Point25)
{
    orvik::Resampler r (1.25, 221);
    EXPECT_EQ (r.getStep(), (std::int64_t) 5368709120); // 1.25 * 2^32
    EXPECT_EQ (r.inputNeeded (221), 276);
}

TEST (Resampler, RampStaysARampAcrossCalls)
{
    // Linear interpolation of a ramp is exact, so every output step must equal the read step,
    // including the steps that cross from one call into the next.
    for (double ratio : { 0.5, 0.8, 1.25, 2.0, 1.0 / 0.7 })
    {
        const int frame = 80;
        orvik::Resampler r (ratio, frame);
        const double stepInSamples = (double) r.getStep() / 4294967296.0;
        double next = 1; // the zero history reads as the sample before the first
        double previous = 0;
        bool first = true;
        std::vector<double> in ((size_t) r.getMaxInput()), out ((size_t) frame);
        for (int call = 0; call < 50; ++call)
        {
            int need = r.inputNeeded (frame);
            ASSERT_LE (need, 2 * frame) << ratio;
            for (int i = 0; i < need; ++i)
                in[(size_t) i] = next++;
            ASSERT_TRUE (r.process (out.data(), in.data(), frame));
            for (double y : out)
            {
                if (! first)
                {
                    ASSERT_NEAR (y - previous, stepInSamples, 1e-6) << ratio << " call " << call;
                }
                first = false;
                previous = y;
            }
        }
    }
}

TEST (Delay, GivesBackEachSampleItsLengthLater)
{
    for (int length : { 0, 1, 400, 1435 })
    {
        orvik::Delay d (length);
        ASSERT_EQ (d.getLength(), length);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (d.swap (i + 1.0), 0.0) << length << " at " << i;
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (d.swap (-1.0 - i), i < length ? i + 1.0 : (double) (length - 1 - i)) << length << " at " << i;
    }
}
