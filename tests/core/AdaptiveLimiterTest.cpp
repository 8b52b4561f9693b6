/*
 * Checks that adaptiveLimiter writes an output that is zero for its first lag samples and is then
 * scaled down, never up, so that its running energy matches the reference's. The tests drive
 * process() either over whole vectors or in blocks carried across calls, with the output written
 * in place. They check the settled output values, that the energies returned by getReferenceEnergy
 * and getInputEnergy stay non-negative, and that reset() leaves a limiter equal to a fresh one. A
 * fourth test counts the "ratio average" lines the limiter prints while the reference is loud.
 */
#include "engine/adaptiveLimiter.h"

#include "tests/support/CapturedDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Makes one process call over the whole input into a new vector of the same length, so the
// reference must hold at least in.size() samples.
std::vector<double> run (adaptiveLimiter& limiter, const std::vector<double>& reference, const std::vector<double>& in)
{
    std::vector<double> out (in.size());
    limiter.process (out.data(), reference.data(), in.data(), (int) in.size());
    return out;
}
} // namespace

TEST (AdaptiveLimiter, ScalesDownToTheReferenceEnergyNeverUp)
{
    struct Case
    {
        double reference, input, expectedOutput;
    };
    // Constant signals over 4000 samples let both energies settle. From 2 * window on, the output
    // must equal expectedOutput: a reference of 0.1 against an input of 0.2 gives 0.1, a gain of
    // one half.
    for (auto c : { Case { 0.1, 0.2, 0.1 },   // twice as loud: halved
                    Case { 0.2, 0.1, 0.1 },   // quieter: unchanged
                    Case { 0.0, 1e-7, 1e-7 }, // below the silence floor: gain 1
                    Case { 0.0, 0.0, 0.0 } })
    {
        adaptiveLimiter limiter (88200);
        const int n = 4000;
        auto out = run (limiter, std::vector<double> (n, c.reference), std::vector<double> (n, c.input));
        // Whatever the signals, the output is delayed by lag, so these leading samples hold no
        // signal.
        for (int i = 0; i < adaptiveLimiter::lag; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0) << i;
        // The tolerance grows with the input's size but is never below 1e-9.
        for (int i = 2 * adaptiveLimiter::window; i < n; ++i)
            ASSERT_NEAR (out[(size_t) i], c.expectedOutput, 1e-9 * std::max (1.0, c.input))
                << c.reference << " " << c.input << " at " << i;
    }
}

TEST (AdaptiveLimiter, StaysFiniteWhenTheReferenceFallsSilentOrBreaks)
{
    // A loud reference followed by digital silence leaves the running energy slightly below
    // zero; a NaN in the reference must not stick either.
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> u (-0.9, 0.9);
    const int n = 20000;
    std::vector<double> loudThenSilent (n, 0.0), withNaN (n), in (n);
    for (int i = 0; i < n; ++i)
    {
        in[(size_t) i] = u (rng);
        if (i < n / 2)
            loudThenSilent[(size_t) i] = u (rng) * 3.7;
        withNaN[(size_t) i] = u (rng);
    }
    withNaN[5000] = std::numeric_limits<double>::quiet_NaN();

    // Blocks of 221 samples use the same chunk as input and output, so the test covers in-place
    // processing and state carried over block edges. The energies are checked after every block,
    // not just at the end.
    for (const auto* reference : { &loudThenSilent, &withNaN })
    {
        adaptiveLimiter limiter (88200);
        std::vector<double> out;
        for (int pos = 0; pos < n; pos += 221)
        {
            int count = std::min (221, n - pos);
            std::vector<double> chunk (in.begin() + pos, in.begin() + pos + count);
            limiter.process (chunk.data(), reference->data() + pos, chunk.data(), count);
            out.insert (out.end(), chunk.begin(), chunk.end());
            ASSERT_GE (limiter.getReferenceEnergy(), 0.0);
            ASSERT_GE (limiter.getInputEnergy(), 0.0);
        }
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (out[(size_t) i])) << i;
        // After half a block of silence the limiter has nothing to match and mutes, while the NaN
        // reference must have recovered by the end.
        if (reference == &loudThenSilent)
            EXPECT_NEAR (out.back(), 0.0, 1e-6); // nothing to match against: muted, not NaN
        else
            EXPECT_NE (out.back(), 0.0);
    }
}

TEST (AdaptiveLimiter, ResetBehavesLikeAFreshLimiter)
{
    std::mt19937 rng (9);
    std::uniform_real_distribution<double> u (-1, 1);
    std::vector<double> loud (3000), reference (3000), in (3000);
    for (size_t i = 0; i < loud.size(); ++i)
    {
        loud[i] = 5 * u (rng);
        reference[i] = 0.1 * u (rng);
        in[i] = 0.3 * u (rng);
    }

    // used first takes a loud block so that its energies and average differ from fresh's until
    // reset.
    adaptiveLimiter used (1000), fresh (1000);
    run (used, loud, loud);
    used.reset();
    EXPECT_EQ (used.getReferenceEnergy(), 0.0);
    EXPECT_EQ (used.getInputEnergy(), 0.0);
    // After reset, both limiters must give bit-identical outputs and averages for the same
    // signals.
    EXPECT_EQ (run (used, reference, in), run (fresh, reference, in));
    EXPECT_EQ (used.getAverage(), fresh.getAverage());
}

TEST (AdaptiveLimiter, ReportsTheAverageRatioWhileTheReferenceIsLoud)
{
    struct Case
    {
        double reference;
        int reports;
        double average;
    };
    // Er exceeds 0.3528 from sample 36 on at 0.1, never at 0.01.
    for (auto c : { Case { 0.1, 3, 0.5 }, Case { 0.01, 0, 0.0 } })
    {
        // Captures the diagnostic output so that each report line can be counted exactly.
        testsupport::CapturedDiagnostics diagnostics;
        adaptiveLimiter limiter (1000);
        // The input is twice the reference, so the ratio is 0.5 and each report reads 0.500000. At
        // a reference of 0.01 nothing is reported and the average stays 0.
        run (limiter, std::vector<double> (3100, c.reference), std::vector<double> (3100, 2 * c.reference));
        EXPECT_EQ (diagnostics.countOut ("AdaptiveLimiter ratio average = 0.500000\n"), c.reports) << c.reference;
        EXPECT_EQ ((int) diagnostics.outLines().size(), c.reports);
        EXPECT_NEAR (limiter.getAverage(), c.average, 1e-9);
    }
}
