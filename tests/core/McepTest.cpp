/*
 * These tests check McepAnalyzer three ways: against the external reference command on the same
 * bins, against the general mcep function run with a McepWork of its own, and on edge inputs such
 * as flat, zeroed or nearly silent spectra. spectraOf supplies the inputs in every case by running
 * FEAT_CLASS over a voiced test signal and copying its spectrum after each frame. Each analyzer is
 * built once per rate and then fed frame after frame. The concurrent and many-order cases check
 * that analyzers built together, or past what is kept shared, still agree with the general form.
 */
#include "tests/support/EngineRates.h"
#include "tests/support/QuietDiagnostics.h"
#include "tests/support/SptkReference.h"

#include "engine/FeatClass.h"
#include "engine/Mcep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using testsupport::EngineRate;
using testsupport::engineRates;

// The weighted magnitude spectra of a few frames of the voiced test signal.
std::vector<std::vector<double>> spectraOf (const EngineRate& rate)
{
    // The third argument 5.0 is the same for every rate; the remaining parameters all come from
    // the rate.
    FEAT_CLASS feat (rate.fs, rate.frameMs, 5.0, rate.fftl, rate.order, rate.alpha);
    auto signal = testsupport::voicedSignal (rate.fs, feat.framel * 4);
    std::vector<std::vector<double>> spectra;
    std::vector<double> mc (static_cast<std::size_t> (rate.order + 1));
    // The third start is not a multiple of the frame length, so one frame straddles the frame
    // grid; a signal of four frame lengths leaves room after it.
    for (int start : { 0, feat.framel, feat.framel * 3 - 17 })
    {
        feat.analyze (signal.data() + start, mc.data());
        // A copy of the spectrum is pushed, so the three entries stay distinct after later analyze
        // calls.
        spectra.push_back (feat.spectrum);
    }
    return spectra;
}
} // namespace

TEST (Mcep, MatchesReferenceOnWeightedSpectraAtEveryRate)
{
    testsupport::CapturedLines quietScope;
    for (const auto& rate : engineRates)
    {
        SCOPED_TRACE (rate.fs);
        const int half = rate.fftl / 2;
        // Rounding alpha through float first gives the analyzer and the reference text the same
        // value; %.17g below prints enough digits for that double to read back exactly.
        const double alpha = static_cast<float> (rate.alpha);
        McepAnalyzer analyzer (rate.fftl, rate.order, alpha);

        std::vector<double> bins;
        for (const auto& spectrum : spectraOf (rate))
            bins.insert (bins.end(), spectrum.begin(), spectrum.begin() + half + 1);
        // Both the reference run and the analyzer read this converted vector, so any rounding it
        // does applies to both alike.
        bins = testsupport::asFloat (bins);

        char alphaText[64];
        std::snprintf (alphaText, sizeof alphaText, "%.17g", alpha);
        testsupport::Run run;
        auto reference = run ("mcep -q 3 -l " + std::to_string (rate.fftl) + " -m " + std::to_string (rate.order)
                                  + " -a " + alphaText + " -i 1 -j 1 -d 0.001 -e 0 -f 1e-6",
                              bins);
        // For example, three frames at fftl 1024 give 3 × 513 bins, and the reference must return
        // order + 1 coefficients for each of the three.
        const auto frames = bins.size() / static_cast<std::size_t> (half + 1);
        ASSERT_EQ (reference.size(), frames * static_cast<std::size_t> (rate.order + 1));

        std::vector<double> mc (static_cast<std::size_t> (rate.order + 1));
        for (std::size_t f = 0; f < frames; ++f)
        {
            analyzer.analyze (bins.data() + f * static_cast<std::size_t> (half + 1), mc.data(), 0.001);
            for (int i = 0; i <= rate.order; ++i)
                EXPECT_NEAR (mc[static_cast<std::size_t> (i)],
                             reference[f * static_cast<std::size_t> (rate.order + 1) + static_cast<std::size_t> (i)],
                             1e-5)
                    << "frame " << f << " coefficient " << i;
        }
    }
}

TEST (Mcep, PlannedAnalysisEqualsGeneralForm)
{
    testsupport::CapturedLines quietScope;
    for (const auto& rate : engineRates)
    {
        SCOPED_TRACE (rate.fs);
        McepAnalyzer analyzer (rate.fftl, rate.order, static_cast<float> (rate.alpha));
        McepWork work (rate.fftl, rate.order);
        std::vector<double> planned (static_cast<std::size_t> (rate.order + 1)), general (planned.size());
        for (const auto& spectrum : spectraOf (rate))
        {
            // Both sides get the whole spectrum and the same 0.001 threshold, and must return the
            // same status as well as coefficients within 1e-9.
            auto a = analyzer.analyze (spectrum.data(), planned.data(), 0.001);
            auto b = mcep (spectrum.data(), rate.fftl, general.data(), rate.order, static_cast<float> (rate.alpha), 1,
                           1, 0.001, 0.0, work);
            EXPECT_EQ (a, b);
            for (std::size_t i = 0; i < planned.size(); ++i)
                EXPECT_NEAR (planned[i], general[i], 1e-9);
        }
    }
}

TEST (Mcep, AnalyzersBuiltAtOnceOrBeyondTheSharedSetsAgreeWithTheGeneralForm)
{
    testsupport::CapturedLines quietScope;
    const auto spectra = spectraOf (engineRates[0]);
    const int fftl = engineRates[0].fftl;
    auto check = [&] (McepAnalyzer& analyzer, int order, float alpha)
    {
        McepWork work (fftl, order);
        std::vector<double> planned (static_cast<std::size_t> (order + 1)), general (planned.size());
        for (const auto& spectrum : spectra)
        {
            analyzer.analyze (spectrum.data(), planned.data(), 0.001);
            mcep (spectrum.data(), fftl, general.data(), order, alpha, 1, 1, 0.001, 0.0, work);
            for (std::size_t i = 0; i < planned.size(); ++i)
                ASSERT_NEAR (planned[i], general[i], 1e-9) << "order " << order << " coefficient " << i;
        }
    };

    // Several threads asking at once for a parameter set nobody has built yet.
    const float racedAlpha = 0.37f;
    // Each thread writes only its own slot, and all are joined before any analyzer is used, so the
    // slots need no locking.
    std::vector<std::unique_ptr<McepAnalyzer>> raced (4);
    {
        std::vector<std::thread> threads;
        for (auto& a : raced)
            threads.emplace_back ([&a, fftl, racedAlpha]
                                  { a = std::make_unique<McepAnalyzer> (fftl, 20, racedAlpha); });
        for (auto& t : threads)
            t.join();
    }
    for (auto& a : raced)
        check (*a, 20, racedAlpha);

    // More parameter sets than are kept shared: the later ones are built for their analyzer alone.
    std::vector<std::unique_ptr<McepAnalyzer>> many;
    // Twenty orders at one alpha, each a distinct parameter set, all built before any is checked,
    // so early ones must stay valid while later ones are made.
    for (int order = 4; order < 24; ++order)
        many.push_back (std::make_unique<McepAnalyzer> (fftl, order, 0.31f));
    for (int order = 4; order < 24; ++order)
        check (*many[static_cast<std::size_t> (order - 4)], order, 0.31f);
}

TEST (Mcep, ConvergedStepKeepsTheInitialEstimate)
{
    // A flat magnitude of e makes the initial c(0) equal r(0): the step is skipped.
    const int fftl = 512, order = 24;
    // log e is 1 at every bin, so the expected cepstrum is 1 at index 0 and 0 at every other
    // index.
    std::vector<double> flat (fftl, std::exp (1.0));
    McepAnalyzer analyzer (fftl, order, 0.42f);
    std::vector<double> mc (order + 1);
    EXPECT_EQ (analyzer.analyze (flat.data(), mc.data(), 0.001), 0);
    EXPECT_NEAR (mc[0], 1.0, 1e-12);
    for (int i = 1; i <= order; ++i)
        EXPECT_NEAR (mc[static_cast<std::size_t> (i)], 0.0, 1e-12);
}

TEST (Mcep, ZeroBinsGiveFiniteCepstra)
{
    testsupport::CapturedLines quietScope;
    const int fftl = 1024, order = 60;
    auto spectra = spectraOf (engineRates[1]);
    auto spectrum = spectra[0];
    // With fftl 1024, index 512 is the last bin of the half spectrum, so both ends are zeroed
    // along with bins 200 and 1 to 2.
    for (int k : { 0, 1, 2, 200, 512 })
        spectrum[static_cast<std::size_t> (k)] = 0.0;
    McepAnalyzer analyzer (fftl, order, 0.5);
    McepWork work (fftl, order);
    std::vector<double> a (order + 1), b (order + 1);
    analyzer.analyze (spectrum.data(), a.data(), 0.001);
    // The analyzer has already read the spectrum before mirror_spectrum rewrites it in place for
    // the general form; only finiteness is checked, not agreement between the two.
    mirror_spectrum (spectrum.data(), nullptr, fftl);
    mcep (spectrum.data(), fftl, b.data(), order, 0.5, 1, 1, 0.001, 0.0, work);
    for (int i = 0; i <= order; ++i)
    {
        EXPECT_TRUE (std::isfinite (a[static_cast<std::size_t> (i)]));
        EXPECT_TRUE (std::isfinite (b[static_cast<std::size_t> (i)]));
    }
}

TEST (Mcep, BinsBelowThePowerFloorTakeNoLargeStep)
{
    // The upper half of a speech spectrum far below the floor, as at the faint edge of an onset
    // after digital silence in band-limited audio: the step stays of the size of the estimate.
    testsupport::CapturedLines quietScope;
    const auto& rate = engineRates[1];
    auto spectrum = spectraOf (rate)[0];
    for (int k = rate.fftl / 4; k <= rate.fftl / 2; ++k)
        spectrum[static_cast<std::size_t> (k)] = 1e-20;
    McepAnalyzer analyzer (rate.fftl, rate.order, rate.alpha);
    std::vector<double> initial (static_cast<std::size_t> (rate.order + 1)), mc (initial.size());
    // A threshold of 1e300 makes the first result come back as converged, so initial holds the
    // starting estimate to measure the real step against.
    ASSERT_EQ (analyzer.analyze (spectrum.data(), initial.data(), 1e300), mcepConverged);
    EXPECT_EQ (analyzer.analyze (spectrum.data(), mc.data(), 0.001), mcepStepped);
    double largest = 0.0, step = 0.0;
    // Coefficient 0 is left out, so the bound concerns only the shape terms.
    for (std::size_t i = 1; i < mc.size(); ++i)
    {
        largest = std::max (largest, std::fabs (initial[i]));
        step = std::max (step, std::fabs (mc[i] - initial[i]));
    }
    EXPECT_LT (step, largest);
}
