/*
 * Checks the streaming parameter generator against the reference mlpg command and pins down its
 * edge cases. windowBuffer puts raw window coefficients into a ModelFileBuffer, and pdfSequence
 * builds per-frame means and precisions for the static and delta parts. Each test reads the window
 * into an MLPG_STATE with mlpg_read_windows and then feeds frames one at a time through mlpg_step.
 * Each output lags its input by the low delay plus the window's right reach. Further tests cover
 * how window files are accepted or refused, and how safe_inverse clamps its result.
 */
#include "tests/support/SptkReference.h"

#include "engine/Mlpg.h"
#include "engine/ModelFileBuffer.h"
#include "tests/support/QuietDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The length is given in bytes, so a three-coefficient window is wrapped as 24 bytes;
// mlpg_read_windows reads the result through buffer.data.
ModelFileBuffer windowBuffer (const std::vector<double>& coefficients)
{
    ModelFileBuffer buffer;
    buffer.wrap (coefficients.data(), static_cast<int> (coefficients.size() * sizeof (double)));
    return buffer;
}

// Means and precisions of a smooth trajectory, frame-major: [mu (2D), q (2D)].
std::vector<double> pdfSequence (int frames, int dims)
{
    // Each frame holds 4 * dims values in a fixed order: static means, delta means, static
    // precisions, delta precisions. The precisions stay positive: 2 + sin is at least 1 and 5 + 3
    // cos is at least 2.
    std::vector<double> values;
    for (int t = 0; t < frames; ++t)
    {
        for (int d = 0; d < dims; ++d)
            values.push_back (std::sin (0.3 * t + d) + 0.2 * d);
        for (int d = 0; d < dims; ++d)
            values.push_back (0.1 * std::cos (0.5 * t + 2 * d));
        for (int d = 0; d < dims; ++d)
            values.push_back (2.0 + std::sin (0.2 * t * (d + 1)));
        for (int d = 0; d < dims; ++d)
            values.push_back (5.0 + 3.0 * std::cos (0.7 * t + d));
    }
    return testsupport::asFloat (values);
}
} // namespace

TEST (Mlpg, GenerationMatchesReferenceShiftedByTheLowDelay)
{
    struct Case
    {
        std::vector<double> window;
        int delay;
    };
    const Case cases[] = {
        { { -0.5, 0.0, 0.5 }, 3 },
        { { -0.5, 0.0, 0.5 }, 5 },
        { { -0.2, -0.1, 0.0, 0.1, 0.2 }, 5 },
        // 7 coefficients with delay 5: the ring must hold L + right + 1 = 9 frames.
        { { -0.3, -0.2, -0.1, 0.0, 0.1, 0.2, 0.3 }, 5 },
    };
    const int dims = 4, frames = 60;
    auto pdfs = pdfSequence (frames, dims);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.window.size());
        SCOPED_TRACE (c.delay);
        auto buffer = windowBuffer (c.window);
        MLPG_STATE state (dims, c.delay);
        ASSERT_EQ (mlpg_read_windows (state, buffer.data), 0);
        // The ring must hold every frame between the oldest one still needed and the newest; with
        // 7 coefficients, right is 3, so delay 5 needs 5 + 3 + 1 = 9 slots.
        ASSERT_GE (state.slots, c.delay + state.right + 1);

        std::ostringstream windowText;
        for (auto w : c.window)
            windowText << ' ' << w;
        testsupport::Run run;
        // The -m argument is the order, one less than the dimension count, and the window
        // coefficients follow -d.
        auto reference = run ("mlpg -m " + std::to_string (dims - 1) + " -i 1 -s " + std::to_string (c.delay) + " -d"
                                  + windowText.str(),
                              pdfs);
        // The reference returns only the static trajectory, so it has one row of dims values per
        // frame.
        ASSERT_EQ (reference.size(), static_cast<std::size_t> (frames * dims));

        // With delay 3 and a three-coefficient window, right is 1 and lag is 4: steps 0 to 3 must
        // output zeros, and step 4 matches reference frame 0.
        const int lag = c.delay + state.right;
        std::vector<double> out (dims);
        for (int t = 0; t < frames; ++t)
        {
            // Precisions start 2 * dims values into the frame, after both mean blocks.
            const double* frame = pdfs.data() + t * 4 * dims;
            mlpg_step (state, frame, frame + 2 * dims, out.data());
            for (int d = 0; d < dims; ++d)
            {
                if (t < lag)
                {
                    EXPECT_EQ (out[static_cast<std::size_t> (d)], 0.0);
                    continue;
                }
                auto expected = reference[static_cast<std::size_t> ((t - lag) * dims + d)];
                // The tolerance is relative, 1e-6 of the expected value, but never below 1e-6
                // absolute.
                EXPECT_NEAR (out[static_cast<std::size_t> (d)], expected, 1e-6 * std::max (1.0, std::fabs (expected)))
                    << "step " << t << " dimension " << d;
            }
        }
    }
}

TEST (Mlpg, ZeroDeltaPrecisionKeepsThePrior)
{
    const int dims = 2;
    auto buffer = windowBuffer ({ -0.5, 0.0, 0.5 });
    MLPG_STATE state (dims, 3);
    ASSERT_EQ (mlpg_read_windows (state, buffer.data), 0);
    std::vector<double> out (dims);
    for (int t = 0; t < 12; ++t)
    {
        double mu[4] = { 1.0 + t, -2.0 * t, 0.3, -0.3 };
        double q[4] = { 2.0, 2.0, 0.0, 4.0 }; // first delta precision 0: no delta update at all
        mlpg_step (state, mu, q, out.data());
        // From step 4 on (delay 3 plus right reach 1), each output must equal the static means
        // given four steps earlier.
        if (t >= 4)
        {
            EXPECT_EQ (out[0], 1.0 + (t - 4));
            EXPECT_EQ (out[1], -2.0 * (t - 4));
        }
    }
}

TEST (Mlpg, WindowFilesAreReadOrRefused)
{
    struct Case
    {
        int coefficients;
        int delay;
        int expected;
        int left1, right1;
    };
    // Each case lists the expected left and right reach. An n-coefficient window spans -(n/2) to
    // n-1-(n/2), so two coefficients give -1 and 0. With delay 3, 7 coefficients are accepted and
    // 8 are refused.
    const Case cases[] = {
        { 3, 5, modelFileOk, -1, 1 },   { 2, 5, modelFileOk, -1, 0 },           { 1, 3, modelFileOk, 0, 0 },
        { 7, 3, modelFileOk, -3, 3 },   { 8, 3, modelFileWindowTooWide, 0, 0 }, { 12, 5, modelFileWindowTooWide, 0, 0 },
        { 0, 5, modelFileEmpty, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.coefficients);
        testsupport::CapturedLines diagnostics;
        // Only the coefficient count matters here, so every value is 0.25.
        auto buffer = windowBuffer (std::vector<double> (static_cast<std::size_t> (c.coefficients), 0.25));
        MLPG_STATE state (3, c.delay);
        EXPECT_EQ (mlpg_read_windows (state, buffer.data), c.expected);
        if (c.expected == modelFileOk)
        {
            EXPECT_EQ (state.left1, c.left1);
            EXPECT_EQ (state.right1, c.right1);
        }
        else
            EXPECT_FALSE (diagnostics.lines.empty());
    }

    testsupport::CapturedLines diagnostics;
    // A NaN coefficient is refused as not finite, even though the count is valid.
    auto nan = windowBuffer ({ -0.5, std::nan (""), 0.5 });
    MLPG_STATE state (3, 5);
    EXPECT_EQ (mlpg_read_windows (state, nan.data), modelFileNotFinite);
    // Bytes without the wrapped header are refused, and the diagnostic names what was read.
    const unsigned char notWrapped[16] = "dyn.win";
    EXPECT_EQ (mlpg_read_windows (state, notWrapped), modelFileNotWrapped);
    EXPECT_TRUE (diagnostics.contains ("Error: file format dyn.win"));
}

TEST (Mlpg, SafeInverse)
{
    struct Case
    {
        double v, expected;
    };
    // Tiny magnitudes, including both zeros, clamp to 1e38 with the sign kept (-0.0 gives +1e38),
    // huge magnitudes give exactly 0, and ordinary values give their exact reciprocal.
    for (auto c : { Case { 0.0, 1e38 }, Case { 1e-19, 1e38 }, Case { -1e-19, -1e38 }, Case { -0.0, 1e38 },
                    Case { 1e19, 0.0 }, Case { -2e19, 0.0 }, Case { 4.0, 0.25 } })
        EXPECT_EQ (safe_inverse (c.v), c.expected) << c.v;
}
