#include "engine/PeakGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Speech-like bursts: harmonics under a slow swell, with the loudest stretches far above full
// scale and long quiet ones between.
std::vector<double> bursts (double rate, double loudest, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> phase (0.0, 2.0 * M_PI);
    std::vector<double> x ((size_t) rate);
    const double a = phase (random), b = phase (random);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = double (n) / rate;
        const double swell = std::pow (std::max (0.0, std::sin (2.0 * M_PI * 3.0 * t + a)), 3.0);
        x[n] = loudest * swell * (0.6 * std::sin (2.0 * M_PI * 140.0 * t) + 0.4 * std::sin (2.0 * M_PI * 420.0 * t + b));
    }
    return x;
}
} // namespace

TEST (PeakGuard, KeepsEverySampleUnderTheCeilingAndLeavesQuietSignalsAlone)
{
    struct Case
    {
        double rate, loudest;
    };
    for (const auto c : { Case { 16000, 0.5 }, Case { 44100, 0.5 }, Case { 44100, 1.2 }, Case { 48000, 6.0 },
                          Case { 48000, 40.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, peaks of " << c.loudest);
        PeakGuard guard (c.rate);
        const auto x = bursts (c.rate, c.loudest, 3);
        auto y = x;
        // Uneven blocks: the guard keeps its state from call to call.
        for (size_t start = 0, block = 1; start < y.size(); start += block, block = block * 7 % 509 + 1)
            guard.process (y.data() + start, (int) std::min (block, y.size() - start));

        const int delay = guard.getLookahead();
        bool quietPassed = true;
        for (size_t n = 0; n < y.size(); ++n)
        {
            ASSERT_LE (std::fabs (y[n]), PeakGuard::ceiling) << n;
            if (n >= (size_t) delay)
                quietPassed = quietPassed && y[n] == x[n - (size_t) delay];
        }
        // Below the ceiling nothing changes but the delay; above it, only the loud stretches.
        EXPECT_EQ (quietPassed, c.loudest < PeakGuard::ceiling);
        EXPECT_EQ (guard.getLoweredDb() == 0.0, c.loudest < PeakGuard::ceiling);
    }
}

TEST (PeakGuard, ComesBackToFullGainAfterAPeak)
{
    const double rate = 44100;
    PeakGuard guard (rate);
    std::vector<double> x ((size_t) rate / 2, 0.1);
    x[1000] = 10.0;
    auto y = x;
    guard.process (y.data(), (int) y.size());
    const size_t peak = 1000 + (size_t) guard.getLookahead();
    EXPECT_NEAR (y[peak], PeakGuard::ceiling, 1e-9);
    // The gain was down already a lookahead before, and rises within the release time.
    EXPECT_LT (y[peak - 1], 0.1 * 0.2);
    const size_t recovered = peak + (size_t) ((PeakGuard::releaseSeconds + 0.002) * rate);
    for (size_t n = recovered; n < y.size(); ++n)
        ASSERT_EQ (y[n], 0.1) << n;
}
