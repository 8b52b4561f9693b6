/*
 * Checks blackman_window for unit energy and against the reference window tool. It also checks
 * that a one-sample window is left unchanged, and that FEAT_CLASS builds a high-pass weighting
 * near zero at bin 0 and near one from 400 Hz up to the Nyquist bin. The last test covers the tap
 * count and centre tap of sinc_lowpass.
 */
#include "tests/support/SptkReference.h"

#include "engine/FeatClass.h"
#include "engine/Window.h"
#include "tests/support/QuietDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST (Window, BlackmanMatchesReferenceWithUnitEnergy)
{
    for (int n : { 400, 882, 960 })
    {
        SCOPED_TRACE (n);
        std::vector<double> w (static_cast<std::size_t> (n));
        blackman_window (w.data(), n);
        double energy = 0.0;
        for (auto v : w)
            energy += v * v;
        EXPECT_NEAR (energy, 1.0, 1e-12);

        testsupport::Run run;
        // An all-ones input makes the reference output the window samples themselves, so they
        // compare directly with w.
        auto reference = run ("window -l " + std::to_string (n) + " -w 0 -n 1", std::vector<double> (w.size(), 1.0));
        ASSERT_EQ (reference.size(), w.size());
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR (w[i], reference[i], 1e-7);
    }
}

TEST (Window, TooShortWindowIsLeftAlone)
{
    double w[1] = { 5.0 };
    blackman_window (w, 1);
    EXPECT_EQ (w[0], 5.0);
}

TEST (Window, HighPassWeightingRemovesOnlyTheLowestBins)
{
    struct Case
    {
        double fs;
        double frameMs;
        int fftl;
        int order;
        const char* line;
    };
    const Case cases[] = {
        { 16000.0, 25.0, 512, 24, "fftl = 512, framel = 400, shiftl = 80\n" },
        { 44100.0, 20.0, 1024, 60, "fftl = 1024, framel = 882, shiftl = 221\n" },
        { 48000.0, 20.0, 1024, 65, "fftl = 1024, framel = 960, shiftl = 240\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fs);
        testsupport::CapturedLines diagnostics;
        // The first diagnostic line gives the sizes in samples, e.g. 44100 Hz × 20 ms = 882 and
        // 44100 Hz × 5 ms = 220.5, printed as 221.
        FEAT_CLASS feat (c.fs, c.frameMs, 5.0, c.fftl, c.order, 0.5);
        ASSERT_FALSE (diagnostics.lines.empty());
        EXPECT_EQ (diagnostics.lines.front(), c.line);
        ASSERT_EQ (feat.highPassMagnitude.size(), static_cast<std::size_t> (c.fftl));
        EXPECT_LT (feat.highPassMagnitude[0], 0.05);
        const double binHz = c.fs / c.fftl;
        // Starts at floor(400 / binHz): at 16000 Hz with 512 bins, binHz is 31.25, 400 / 31.25 =
        // 12.8, so the first checked bin is 12.
        for (int k = static_cast<int> (400.0 / binHz); k <= c.fftl / 2; ++k)
            EXPECT_NEAR (feat.highPassMagnitude[static_cast<std::size_t> (k)], 1.0, 0.02) << "bin " << k;
    }
}

TEST (Window, SincLowpassTaps)
{
    auto* h = sinc_lowpass (10, 2.0); // cutoff clamps to 1
    ASSERT_EQ (h->length, 11);
    EXPECT_DOUBLE_EQ (h->data[5], 1.0);
    EXPECT_NEAR (h->data[0], 0.0, 1e-12);
    dvec_free (h);
}
