/*
 * Checks the pitch detector's lag search over a 60 to 400 Hz range. It covers the shortest and
 * longest lags at engine rates, the lag detect reports forward and backward from a window start,
 * and how refine recovers odd periods that the two-lag steps miss. It also checks that separate
 * detectors on several threads agree. A plain sample-by-sample version of the search is the
 * reference, and detect must return exactly its lag.
 */
#include "toolkit/PitchDetector.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double lowF0 = 60, highF0 = 400;

// A strictly periodic signal: one random cycle repeated.
std::vector<double> periodic (int period, int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> u (-1, 1);
    std::vector<double> cycle ((size_t) period);
    for (auto& s : cycle)
        s = u (rng);
    std::vector<double> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = cycle[(size_t) (i % period)];
    return x;
}

// The same search written sample by sample, without packed words.
int detectBySamples (const double* x, int direction, int shortest, int P)
{
    // Forward, the window is the 2P samples from x. Backward, it starts P before x, and its second
    // half is compared with samples G earlier. Either way, 2P samples are read.
    const int N = 2 * P;
    const double* s = direction >= 1 ? x : x - P;
    const int ref = direction >= 1 ? 0 : P, dir = direction >= 1 ? 1 : -1;
    double e = 0;
    for (int i = 0; i < N; ++i)
        e += s[i] * s[i];
    // The clip level is half the window's RMS; a sample is coded 1 above it, -1 below its
    // negative, and 0 between. In silence c is 0, so every code is 0.
    const double c = 0.5 * std::sqrt (e / N);
    std::vector<int> code ((size_t) N);
    for (int i = 0; i < N; ++i)
        code[(size_t) i] = s[i] > c ? 1 : s[i] < -c ? -1 : 0;

    // P/8 groups of 8 samples are compared, so up to 7 samples of the longest lag go unused: at
    // 16000 Hz, P of 266 gives 33 groups, 264 samples.
    const int H = P / 8;
    double best = 0;
    int period = P;
    // Lags step by two from the shortest. Equal codes score +1, opposite signs -1, and a zero
    // against a sign 0. The >= lets a later lag win a tie, and if every score is negative the
    // longest lag P is kept.
    for (int G = shortest; G < P; G += 2)
    {
        int sum = 0;
        for (int j = 0; j < H; ++j)
            for (int m = 0; m < 8; ++m)
            {
                int a = code[(size_t) (ref + 8 * j + m)], b = code[(size_t) (ref + 8 * j + m + dir * G)];
                sum += a == b ? 1 : a * b < 0 ? -1 : 0;
            }
        double score = sum / (8.0 * H);
        if (score >= best)
        {
            best = score;
            period = G;
        }
    }
    return period;
}
} // namespace

TEST (PitchDetector, LagRangeAtEngineRates)
{
    struct Case
    {
        double rate;
        int shortest, longest;
    };
    // The shortest lag is rate/400 and the longest rate/60, cut to whole samples: 16000/60 is
    // 266.7, giving 266, and 44100/400 is 110.25, giving 110.
    for (auto c : { Case { 16000, 40, 266 }, Case { 44100, 110, 735 }, Case { 48000, 120, 800 } })
    {
        orvik::PitchDetector d (c.rate, lowF0, highF0);
        EXPECT_TRUE (d.isValid());
        EXPECT_EQ (d.getShortestLag(), c.shortest) << c.rate;
        EXPECT_EQ (d.getLongestLag(), c.longest) << c.rate;
    }
}

TEST (PitchDetector, PeriodicInputGivesTheLatestMultipleOfItsPeriod)
{
    // Every multiple of the period matches perfectly, and later lags win ties.
    struct Case
    {
        double rate;
        int period;
        int expected;
    };
    // Only even lags are tried here, since every shortest lag is even. At 16000 Hz, period 100
    // matches at 100 and 200 below 266, so 200 wins; 150 has no second multiple in range; 44 runs
    // up to 264. At 48000 Hz, 250 ends at 750 below 800.
    for (auto c : { Case { 16000, 100, 200 }, Case { 16000, 150, 150 }, Case { 16000, 44, 264 },
                    Case { 44100, 300, 600 }, Case { 48000, 250, 750 }, Case { 48000, 402, 402 } })
    {
        orvik::PitchDetector d (c.rate, lowF0, highF0);
        const int P = d.getLongestLag();
        // 3P samples hold the forward window of 2P from the start and the backward window that
        // starts at P.
        auto x = periodic (c.period, 3 * P, 7);
        EXPECT_EQ (d.detect (x.data(), +1), c.expected) << c.rate << " " << c.period;
        EXPECT_EQ (d.detect (x.data() + P, -1), c.expected) << c.rate << " " << c.period << " backwards";
    }
}

TEST (PitchDetector, RefiningFindsAnOddPeriodTheEvenLagsMiss)
{
    // The search steps by two lags: an odd period comes out a sample off, and a splice made with
    // it shifts the phase of every harmonic at every cycle.
    struct Case
    {
        double rate;
        int period;
    };
    // Odd periods 201, 401 and 451 lie between even lags, while 150 checks that refine keeps a
    // period the search already hit.
    for (auto c : { Case { 16000, 201 }, Case { 16000, 150 }, Case { 44100, 401 }, Case { 48000, 451 } })
    {
        orvik::PitchDetector d (c.rate, lowF0, highF0);
        const int P = d.getLongestLag();
        auto x = testsupport::sawtooth (c.rate / c.period, c.rate, 3 * P);
        for (int direction : { +1, -1 })
        {
            const double* at = direction > 0 ? x.data() : x.data() + P;
            const int coarse = d.detect (at, direction);
            EXPECT_NEAR (coarse, c.period, 2) << c.rate << " " << c.period << " " << direction;
            EXPECT_EQ (d.refine (at, direction, coarse), c.period) << c.rate << " " << c.period << " " << direction;
        }
    }
}

TEST (PitchDetector, ASawtoothGivesItsPeriodWhereverTheWindowStarts)
{
    // The compared words cover a whole longest lag, not the few samples of one stretch of the
    // ramp whose clipped code is flat and would match at many lags.
    const double rate = 44100, f0 = 80, period = rate / f0;
    orvik::PitchDetector d (rate, lowF0, highF0);
    const int P = d.getLongestLag();
    auto x = testsupport::sawtooth (f0, rate, 4 * P);
    // Starts run from P to 2P in steps of 7, so the backward window P before and the forward
    // window 2P after stay inside the 4P samples; the period is 44100/80, 551.25 samples.
    for (int start = P; start < 2 * P; start += 7)
    {
        const int lag = d.detect (x.data() + start, +1);
        EXPECT_NEAR (lag, period, 2.0) << "window from " << start;
        EXPECT_NEAR (d.detect (x.data() + start, -1), period, 2.0) << "window back from " << start;
    }
}

TEST (PitchDetector, SilenceGivesTheLastLagTried)
{
    struct Case
    {
        double rate;
        int lastLag;
    };
    // Silence codes every sample 0, so every lag scores 1 and the last lag tried wins: even lags
    // from 40 end at 264 below 266, from 110 at 734, and from 120 at 798.
    for (auto c : { Case { 16000, 264 }, Case { 44100, 734 }, Case { 48000, 798 } })
    {
        orvik::PitchDetector d (c.rate, lowF0, highF0);
        std::vector<double> x ((size_t) (2 * d.getLongestLag()), 0.0);
        EXPECT_EQ (d.detect (x.data(), +1), c.lastLag);
        EXPECT_EQ (d.detect (x.data() + d.getLongestLag(), -1), c.lastLag);
    }
}

TEST (PitchDetector, PackedWordsScoreLikeSampleBySample)
{
    std::mt19937 rng (3);
    std::normal_distribution<double> noise (0, 1);
    for (double rate : { 16000.0, 44100.0 })
    {
        orvik::PitchDetector d (rate, lowF0, highF0);
        const int P = d.getLongestLag();
        for (int trial = 0; trial < 20; ++trial)
        {
            // A noisy, roughly periodic signal, so scores differ from lag to lag.
            double f = 80 + 15 * trial;
            std::vector<double> x ((size_t) (2 * P));
            for (int i = 0; i < 2 * P; ++i)
                x[(size_t) i] = std::sin (2 * M_PI * f * i / rate) + 0.2 * std::sin (6 * M_PI * f * i / rate)
                                + 0.5 * noise (rng);
            // The lags must be equal, not just close: the packed words have to score every lag
            // exactly as sample by sample does, ties included.
            EXPECT_EQ (d.detect (x.data(), +1), detectBySamples (x.data(), +1, d.getShortestLag(), P));
            EXPECT_EQ (d.detect (x.data() + P, -1), detectBySamples (x.data() + P, -1, d.getShortestLag(), P));
        }
    }
}

TEST (PitchDetector, DetectorsOnSeveralThreadsAgree)
{
    // At 16000 Hz the longest lag is 266, so 3 times 266 samples hold the forward window of 532.
    auto x = periodic (150, 3 * 266, 11);
    // Starting at -1 shows up any thread that never wrote its result; each thread builds its own
    // detector and writes only its own slot.
    std::vector<int> results (8, -1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back (
            [&, t]
            {
                orvik::PitchDetector d (16000, lowF0, highF0);
                results[t] = d.detect (x.data(), +1);
            });
    for (auto& t : threads)
        t.join();
    for (int r : results)
        EXPECT_EQ (r, 150);
}
