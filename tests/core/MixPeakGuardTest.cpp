/*
 * These tests feed stereo float signals at 48 kHz through orvik::MixPeakGuard in blocks and check
 * what comes out. The checks cover exact transparency at or below the knee, finite output within
 * full scale for any input including inf and NaN, peaks bent in place rather than delayed or
 * clipped, one gain for both channels, and an exact return to unity once the release has decayed.
 * make builds each channel from a per-sample function. guard runs a copy through a fresh guard.
 * distortionDb measures how far an output is from a pure sine.
 */
#include "toolkit/MixPeakGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using orvik::MixPeakGuard;

namespace
{
constexpr double rate = 48000.0;
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

struct Stereo
{
    std::vector<float> left, right;
};

Stereo make (int n, const std::function<float (int)>& left, const std::function<float (int)>& right)
{
    // Samples left unset would be zero, but the loop below fills every index of both channels.
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        s.left[(size_t) i] = left (i);
        s.right[(size_t) i] = right (i);
    }
    return s;
}

// Through a fresh guard in blocks of the given size.
Stereo guard (Stereo s, int block = 128)
{
    // A new guard per call, so no gain or envelope carries over from one case or block size to the
    // next.
    MixPeakGuard g (rate);
    const auto n = (int) s.left.size();
    for (int start = 0; start < n; start += block)
    {
        float* channels[] = { s.left.data() + start, s.right.data() + start };
        // The last block is shorter when n is not a multiple of block, e.g. 48000 in blocks of
        // 4096 leaves 2944.
        g.process (channels, 2, std::min (block, n - start));
    }
    return s;
}

// The phase is computed in double and only the result is cast to float.
float sine (int i, double hz, float amplitude) { return amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate); }

// The part of x that is not a sine of that frequency, relative to x, in dB (least squares over
// the range).
double distortionDb (const std::vector<float>& x, int from, int to, double hz)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, xx = 0;
    for (int i = from; i < to; ++i)
    {
        const double s = std::sin (2.0 * M_PI * hz * i / rate), c = std::cos (2.0 * M_PI * hz * i / rate);
        const double v = x[(size_t) i];
        ss += s * s, cc += c * c, sc += s * c, xs += v * s, xc += v * c, xx += v * v;
    }
    const double det = ss * cc - sc * sc;
    // The normal equations of a least-squares fit of a·sin + b·cos, solved by Cramer's rule with
    // det.
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double residual = 0;
    for (int i = from; i < to; ++i)
    {
        const double fit = a * std::sin (2.0 * M_PI * hz * i / rate) + b * std::cos (2.0 * M_PI * hz * i / rate);
        residual += std::pow (x[(size_t) i] - fit, 2.0);
    }
    // Residual energy over total energy, so a residue holding 1% of the energy reads -20 dB; the
    // range is from inclusive to exclusive.
    return 10.0 * std::log10 (residual / xx);
}
} // namespace

TEST (MixPeakGuard, PassesEverythingAtOrBelowTheKneeUnchanged)
{
    std::mt19937 rng (3);
    // uniform_real_distribution stays below its upper end, so this noise never exceeds the knee.
    std::uniform_real_distribution<float> u (-MixPeakGuard::knee, MixPeakGuard::knee);
    const int n = 48000;
    struct Case
    {
        const char* name;
        Stereo in;
    };
    const Case cases[] = {
        { "noise up to the knee", make (
                                      n, [&] (int) { return u (rng); }, [&] (int) { return u (rng); }) },
        { "sine peaking at the knee", make (
                                          n, [] (int i) { return MixPeakGuard::knee * (float) std::sin (i * 0.01); },
                                          [] (int i) { return sine (i, 440, 0.5f); }) },
        { "DC at the knee", make (
                                n, [] (int) { return MixPeakGuard::knee; }, [] (int) { return -MixPeakGuard::knee; }) },
        { "silence", make (
                         n, [] (int) { return 0.0f; }, [] (int) { return 0.0f; }) },
    };
    for (const auto& c : cases)
        for (int block : { 1, 128, 4096 })
        {
            const auto out = guard (c.in, block);
            // Exact equality: each block size must leave the samples bit for bit as they went in.
            EXPECT_EQ (out.left, c.in.left) << c.name << ", blocks of " << block;
            EXPECT_EQ (out.right, c.in.right) << c.name << ", blocks of " << block;
        }
}

TEST (MixPeakGuard, KeepsEverySampleFiniteAndWithinFullScale)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    const int n = 24000;
    struct Case
    {
        const char* name;
        Stereo in;
    };
    // Inputs range from sums near twice full scale up to 3e38, infinities and NaN, some on one
    // channel only.
    const Case cases[] = {
        { "voice and background adding up to twice full scale",
          make (
              n, [] (int i) { return sine (i, 220, 1.0f) + sine (i, 330, 1.0f); },
              [] (int i) { return sine (i, 220, 1.0f); }) },
        { "1 ms clicks at 1.9 in speech-level noise",
          make (
              n, [&] (int i) { return i % 4800 < 48 ? 1.9f : 0.3f * u (rng); }, [&] (int) { return 0.3f * u (rng); }) },
        { "DC at 1e6", make (
                           n, [] (int) { return 1e6f; }, [] (int) { return -1e6f; }) },
        { "3e38 on one side", make (
                                  n, [] (int) { return 3e38f; }, [] (int i) { return sine (i, 100, 0.5f); }) },
        { "single samples of +-inf and NaN",
          make (
              n, [] (int i) { return i % 997 == 0   ? infinity
                                     : i % 991 == 0 ? notANumber
                                                    : sine (i, 100, 0.8f); },
              [] (int i) { return i % 499 == 0 ? -infinity : sine (i, 100, 0.8f); }) },
        { "NaN throughout", make (
                                n, [] (int) { return notANumber; }, [] (int) { return notANumber; }) },
    };
    for (const auto& c : cases)
    {
        const auto out = guard (c.in);
        for (const auto* side : { &out.left, &out.right })
            for (size_t i = 0; i < side->size(); ++i)
                ASSERT_TRUE (std::isfinite ((*side)[i]) && std::fabs ((*side)[i]) <= 1.0f)
                    << c.name << ": " << (*side)[i] << " at " << i;
    }
}

TEST (MixPeakGuard, BendsPeaksWithoutDelayingThemOrCuttingThemFlat)
{
    // A peak comes out where it went in, with its sign, just below full scale.
    const int n = 4800, at = 1000;
    auto click = make (
        n, [] (int i) { return i == at ? 1.9f : 0.0f; }, [] (int i) { return i == at ? -1.9f : 0.0f; });
    const auto out = guard (click);
    // The output at the same index already carries the bent value, so the guard has no lookahead
    // delay; the right side gets the same magnitude with its sign kept.
    EXPECT_FLOAT_EQ (out.left[at], MixPeakGuard::bend (1.9f));
    EXPECT_FLOAT_EQ (out.right[at], -MixPeakGuard::bend (1.9f));
    EXPECT_GT (out.left[at], 0.99f);
    EXPECT_LE (out.left[at], 1.0f);

    // A sine held 3.5 dB over full scale keeps its shape (cutting it at full scale would leave a
    // residue of about -19 dB); it is lowered as a whole.
    const auto loud = make (
        24000, [] (int i) { return sine (i, 1000, 1.5f); }, [] (int i) { return sine (i, 1000, 1.5f); });
    const auto held = guard (loud);
    std::vector<float> hardClipped (loud.left);
    for (auto& x : hardClipped)
        x = std::clamp (x, -1.0f, 1.0f);
    // Measured from sample 4800, 0.1 s in, so the attack at the start is left out of both fits.
    EXPECT_GT (distortionDb (hardClipped, 4800, 24000, 1000), -25.0);
    EXPECT_LT (distortionDb (held.left, 4800, 24000, 1000), -45.0);

    // One gain for both sides: a peak on the left lowers the right alike.
    const auto leftPeak = guard (make (
        n, [] (int i) { return i == at ? 4.0f : 0.5f; }, [] (int) { return 0.5f; }));
    // One sample after the 4.0 peak, both channels have the same value and less than 0.3 times
    // their 0.5 input, so the left peak lowers the right alike.
    EXPECT_FLOAT_EQ (leftPeak.right[at + 1], leftPeak.left[at + 1]);
    EXPECT_LT (leftPeak.right[at + 1], 0.5f * 0.3f);
}

TEST (MixPeakGuard, BecomesTransparentAgainWithinItsRelease)
{
    // The gain is back at exactly 1 once the envelope of the peak has decayed to the knee; a
    // peak beyond the held limit is recovered from as from the limit.
    struct Case
    {
        const char* name;
        float peak;
    };
    for (const auto& c :
         { Case { "click at 1.9", 1.9f }, Case { "sample at 1e6", 1e6f }, Case { "sample at 3e38", 3e38f } })
    {
        const int at = 2000, n = 24000;
        const auto in = make (
            n, [&] (int i) { return i == at ? c.peak : sine (i, 300, 0.7f); },
            [] (int i) { return sine (i, 300, 0.7f); });
        const auto out = guard (in);
        // Peaks above heldPeakLimit are recovered from as if they were that limit, so 1e6 and 3e38
        // share one settle time.
        const auto held = std::min (c.peak, MixPeakGuard::heldPeakLimit);
        // An envelope decaying exponentially with time constant releaseSeconds falls from held to
        // knee in releaseSeconds × ln(held / knee) seconds, multiplied by rate for samples, with
        // two samples of margin.
        const auto settle = at + (int) std::ceil (std::log (held / MixPeakGuard::knee) * MixPeakGuard::releaseSeconds * rate)
                            + 2;
        // The settle point must fall within 4000 samples of the peak, about 83 ms at 48 kHz.
        ASSERT_LT (settle, at + 4000) << c.name;
        EXPECT_LT (std::fabs (out.left[at + 10]), std::fabs (in.left[at + 10]) * 0.9f)
            << c.name << ": the gain holds after the peak";
        // From the settle point on, the output must equal the input exactly, so the gain is back
        // at exactly 1 and not just close to it.
        for (int i = settle; i < n; ++i)
            ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) i]) << c.name << " at " << i;
    }
}
