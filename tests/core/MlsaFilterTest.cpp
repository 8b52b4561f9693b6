/*
 * Checks the mel-cepstral filter against reference commands and against properties it must keep.
 * The properties are: coefficient conversion by mc_to_b, hop-by-hop filtering by
 * mlsa_filter_signal, exact pass-through with a zero cepstrum, delay-line behaviour of single
 * sections at alpha 0, recovery after a runaway hop, and the reach limit enforced by
 * mlsa_keep_stable. cepstraOf analyses a synthetic voiced signal with FEAT_CLASS so the filter
 * gets realistic per-frame cepstra at each engine rate. An MlsaBlock carries the filter's delays
 * and previous coefficients between calls, so hops must be fed in order. The first call on a block
 * returns 0 and only primes it; each later call returns one hop of samples.
 */
#include "tests/support/EngineRates.h"
#include "tests/support/SptkReference.h"

#include "engine/FeatClass.h"
#include "engine/MlsaFilter.h"
#include "tests/support/QuietDiagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace
{
using testsupport::EngineRate;
using testsupport::engineRates;

std::string text (double v)
{
    // Seventeen significant digits let the reference parse back exactly the double the engine
    // uses.
    char s[64];
    std::snprintf (s, sizeof s, "%.17g", v);
    return s;
}

// Mel-cepstra of successive frames of the test signal, scaled so the filter does real work.
std::vector<std::vector<double>> cepstraOf (const EngineRate& rate, int frames)
{
    // Diagnostics printed during analysis are captured so they stay out of the test output.
    testsupport::CapturedLines quiet;
    FEAT_CLASS feat (rate.fs, rate.frameMs, 5.0, rate.fftl, rate.order, rate.alpha);
    // Frame f starts at f * shiftl and needs framel samples, so this length fits every analysed
    // frame.
    auto signal = testsupport::voicedSignal (rate.fs, feat.framel + feat.shiftl * frames, 180.0, 3);
    std::vector<std::vector<double>> cepstra;
    for (int f = 0; f < frames; ++f)
    {
        std::vector<double> mc (static_cast<std::size_t> (rate.order + 1));
        feat.analyze (signal.data() + f * feat.shiftl, mc.data());
        // The cepstra are halved before use.
        for (auto& v : mc)
            v *= 0.5;
        cepstra.push_back (testsupport::asFloat (mc));
    }
    return cepstra;
}
} // namespace

TEST (MlsaFilter, CoefficientsMatchReference)
{
    std::vector<double> mc { 0.3, -0.2, 0.15, 0.1, -0.05, 0.02, 0.01 };
    std::vector<double> b (mc.size());
    // Order 6 gives seven coefficients, and the same alpha text is passed to mc2b so both sides
    // convert with identical values.
    mc_to_b (mc.data(), b.data(), 6, 0.41999998688697815);
    testsupport::Run run;
    auto reference = run ("mc2b -m 6 -a 0.41999998688697815", mc);
    ASSERT_EQ (reference.size(), b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_NEAR (b[i], reference[i], 1e-7);
}

TEST (MlsaFilter, FilteredHopsMatchReferenceOneHopLater)
{
    // Only the first and third engine rates are compared with the reference.
    const EngineRate rates[] = { engineRates[0], engineRates[2] };
    for (const auto& rate : rates)
    {
        SCOPED_TRACE (rate.fs);
        const int frames = 12;
        // A hop is 5 ms of samples, for example 80 at 16000 Hz.
        const int period = static_cast<int> (std::lround (rate.fs * 0.005));
        // Alpha is rounded to float precision; text() then passes that exact rounded value to the
        // reference.
        const double alpha = static_cast<float> (rate.alpha);
        auto cepstra = cepstraOf (rate, frames);
        auto input = testsupport::asFloat (testsupport::voicedSignal (rate.fs, period * frames, 97.0, 11));

        testsupport::Run run;
        std::vector<double> allCepstra;
        for (const auto& c : cepstra)
            allCepstra.insert (allCepstra.end(), c.begin(), c.end());
        testsupport::writeFloats (run.folder() / "mc.f", allCepstra);
        // The cepstra go in as a file argument, and the excitation goes in on the standard input.
        auto reference = run ("mlsadf -k -P 5 -i 1 -p " + std::to_string (period) + " -m " + std::to_string (rate.order)
                                  + " -a " + text (alpha) + " '" + (run.folder() / "mc.f").string() + "'",
                              input);
        // The reference yields one hop fewer than there are cepstra.
        ASSERT_EQ (reference.size(), static_cast<std::size_t> (period * (frames - 1)));

        MlsaBlock block (rate.order, period);
        std::vector<double> output (static_cast<std::size_t> (period));
        // This first call primes the block with cepstra[0] and produces no samples.
        EXPECT_EQ (mlsa_filter_signal (input.data(), cepstra[0].data(), rate.order, alpha, block, output.data()), 0);
        // The tolerance is scaled by the largest reference magnitude, so quiet samples are not
        // held to a tighter bound than loud ones.
        const double peak = *std::max_element (reference.begin(), reference.end(),
                                               [] (double a, double b) { return std::fabs (a) < std::fabs (b); });
        for (int f = 1; f < frames; ++f)
        {
            // The cepstra run one hop ahead of the input: call f takes hop f-1's samples with
            // frame f's cepstra and must reproduce reference hop f-1.
            ASSERT_EQ (mlsa_filter_signal (input.data() + (f - 1) * period,
                                           cepstra[static_cast<std::size_t> (f)].data(), rate.order, alpha, block,
                                           output.data()),
                       period);
            for (int n = 0; n < period; ++n)
                ASSERT_NEAR (output[static_cast<std::size_t> (n)],
                             reference[static_cast<std::size_t> ((f - 1) * period + n)], 1e-6 * std::fabs (peak))
                    << "hop " << f << " sample " << n;
        }
    }
}

TEST (MlsaFilter, ZeroCepstrumPassesTheInputUnchanged)
{
    for (double alpha : { 0.0, 0.5 })
    {
        MlsaBlock block (24, 80);
        std::vector<double> zero (25, 0.0), input (80), output (80);
        for (int i = 0; i < 80; ++i)
            input[static_cast<std::size_t> (i)] = std::sin (0.1 * i) + 0.01 * i;
        // This unchecked call primes the block; the later calls must copy the input exactly, at
        // alpha 0 and at 0.5 alike.
        mlsa_filter_signal (input.data(), zero.data(), 24, alpha, block, output.data());
        for (int hop = 0; hop < 3; ++hop)
        {
            ASSERT_EQ (mlsa_filter_signal (input.data(), zero.data(), 24, alpha, block, output.data()), 80);
            EXPECT_EQ (output, input);
        }
    }
}

TEST (MlsaFilter, ZeroAlphaSectionsAreDelayLines)
{
    // With alpha 0 and only b[2] set, section 1 yields b[2] times its input two samples back
    // (one sample between sections, one in the section's chain).
    const int m = 4;
    // Only b[2] is set, so a unit impulse shows the delay path of a single section.
    std::vector<double> b { 0.0, 0.0, 0.5, 0.0, 0.0 };
    MlsaBlock block (m, 8);
    std::vector<double> y;
    for (int n = 0; n < 8; ++n)
        y.push_back (mlsa_filter_sample (n == 0 ? 1.0 : 0.0, b.data(), m, 0.0, block));
    // The first sample passes straight through, because no delayed term has reached the output
    // yet.
    EXPECT_DOUBLE_EQ (y[0], 1.0);
    EXPECT_DOUBLE_EQ (y[1], 0.0);
    // The tap adds p1 * 0.5 to both the sum and the fed-back signal.
    EXPECT_DOUBLE_EQ (y[2], 0.5 * MlsaBlock::pade[1] * 2.0);
}

TEST (MlsaFilter, ARunawayHopIsSilencedAndTheDelaysStartAgain)
{
    struct Case
    {
        const char* name;
        double badInput;  // put into the second sample of the hop
        double badDelays; // put into every delay before the hop
    };
    const Case cases[] = {
        { "an input sample that is not a number", std::nan (""), 0.0 },
        { "delays far beyond what the input can make", 0.5, 1e6 },
    };
    const int m = 4;
    std::vector<double> c { 0.0, 0.3, 0.2, 0.1, 0.05 }, input { 1.0, -1.0, 0.5, 0.25 }, output (4);
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        MlsaBlock block (m, 4);
        // One normal hop gives the block coefficients and nonzero delays before they are
        // overwritten.
        mlsa_filter_signal (input.data(), c.data(), m, 0.42, block, output.data());
        // Every FIR delay is overwritten, either with zeros alongside a NaN input or with huge
        // values alongside ordinary input.
        std::fill (block.fir.begin(), block.fir.end(), k.badDelays);
        auto bad = input;
        bad[1] = k.badInput;
        // The hop still reports its full length, but every sample is zero.
        ASSERT_EQ (mlsa_filter_signal (bad.data(), c.data(), m, 0.42, block, output.data()), 4);
        for (auto v : output)
            EXPECT_EQ (v, 0.0);

        // Afterwards the filter behaves like a fresh one that has taken the same coefficients.
        MlsaBlock fresh (m, 4);
        std::vector<double> expected (4);
        // The fresh block needs two calls: the first only primes it, and the second is the output
        // the recovered block must match on its next call.
        mlsa_filter_signal (input.data(), c.data(), m, 0.42, fresh, expected.data());
        mlsa_filter_signal (input.data(), c.data(), m, 0.42, fresh, expected.data());
        mlsa_filter_signal (input.data(), c.data(), m, 0.42, block, output.data());
        EXPECT_EQ (output, expected);
    }
}

TEST (MlsaFilter, CoefficientsAreKeptWhereTheFilterIsStable)
{
    // The largest of |F1| + |F2| over the unit circle, evaluated directly from the coefficients:
    // F = sum b[m] Phi_m with Phi_m = (1 - a^2) z^-1 / (1 - a z^-1) times the all-pass to m - 1.
    auto exponentReach = [] (const std::vector<double>& b, double a)
    {
        double reach = 0.0;
        // Sampling 4097 points from 0 to pi is enough, because the coefficients are real and the
        // magnitude on the lower half circle mirrors the upper half.
        for (int g = 0; g <= 4096; ++g)
        {
            const auto zi = std::polar (1.0, -M_PI * g / 4096.0);
            const auto phi = (1.0 - a * a) * zi / (1.0 - a * zi), allPass = (zi - a) / (1.0 - a * zi);
            // The term for b[k] is phi times allPass raised to the power k-1, built up by
            // multiplying by allPass each step.
            std::complex<double> second = 0.0, term = phi * allPass;
            for (std::size_t k = 2; k < b.size(); ++k, term *= allPass)
                second += b[k] * term;
            // The first-order term and the sum of the higher ones are bounded separately, and
            // their magnitudes are added.
            reach = std::max (reach, std::abs (b[1] * phi) + std::abs (second));
        }
        return reach;
    };
    for (const auto& rate : engineRates)
    {
        SCOPED_TRACE (rate.fs);
        const int frames = 12;
        const int period = static_cast<int> (std::lround (rate.fs * 0.005));
        const double alpha = static_cast<float> (rate.alpha);
        auto cepstra = cepstraOf (rate, frames);
        MlsaBlock block (rate.order, period);
        std::vector<double> b (static_cast<std::size_t> (rate.order + 1));

        // The voice's own cepstra are left alone.
        for (const auto& c : cepstra)
        {
            mc_to_b (c.data(), b.data(), rate.order, alpha);
            const auto before = b;
            // A factor of exactly 1 means the coefficients were not scaled, and b must come back
            // bit for bit.
            EXPECT_EQ (mlsa_keep_stable (c.data(), b.data(), rate.order, alpha, block), 1.0);
            EXPECT_EQ (b, before);
        }

        // Twenty times as deep they are brought back to the limit, and a signal through the
        // filter stays within the gain the limit allows.
        for (auto& c : cepstra)
            for (auto& v : c)
                v *= 20.0;
        for (const auto& c : cepstra)
        {
            mc_to_b (c.data(), b.data(), rate.order, alpha);
            // Scaled cepstra must be reduced (a factor below 1), and the resulting reach may
            // exceed the limit by at most 2%, the allowance for the finite frequency grid.
            EXPECT_LT (mlsa_keep_stable (c.data(), b.data(), rate.order, alpha, block), 1.0);
            EXPECT_LT (exponentReach (b, alpha), MlsaBlock::exponentLimit * 1.02);
        }
        // Harmonics of 5 kHz, all through the band.
        auto probe = testsupport::voicedSignal (rate.fs, period * frames, 5000.0, 3);
        std::vector<double> output (static_cast<std::size_t> (period));
        double peak = 0.0, inputPeak = 0.0;
        int silenced = 0;
        for (int f = 0; f < frames; ++f)
        {
            // The first hop only primes the block and is skipped.
            if (mlsa_filter_signal (probe.data() + f * period, cepstra[static_cast<std::size_t> (f)].data(), rate.order,
                                    alpha, block, output.data())
                == 0)
                continue;
            // A hop that is entirely zero would mean the runaway guard fired, which must not
            // happen once the coefficients are kept stable.
            silenced += std::all_of (output.begin(), output.end(), [] (double v) { return v == 0.0; }) ? 1 : 0;
            for (int n = 0; n < period; ++n)
            {
                peak = std::max (peak, std::fabs (output[static_cast<std::size_t> (n)]));
                inputPeak = std::max (inputPeak, std::fabs (probe[static_cast<std::size_t> (f * period + n)]));
            }
        }
        EXPECT_EQ (silenced, 0) << "hops taken for runaways";
        // The output peak must stay under e raised to the reach limit, times the input peak.
        EXPECT_LT (peak, std::exp (MlsaBlock::exponentLimit) * inputPeak);
    }
}
