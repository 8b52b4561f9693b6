#pragma once
// Speech with a known change of pitch and formants, for checking the envelope-scale estimator: a
// recording's voiced frames are taken apart into their harmonics and put together again as a sum
// of sinusoids, at the pitch times a ratio, each sinusoid's amplitude read from the frame's
// envelope (a smooth curve through its harmonic peaks) scaled in frequency by a factor. Pauses
// and unvoiced sounds are left out.

#include "tests/support/EnvelopeScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace testsupport
{
namespace resynthesis_detail
{
// The frame's log amplitude at f: a Catmull-Rom curve through the harmonic peaks, flat beyond the
// first and the last.
inline double envelopeAt (const std::vector<std::pair<double, double>>& peaks, double f)
{
    if (f <= peaks.front().first)
        return peaks.front().second;
    if (f >= peaks.back().first)
        return peaks.back().second;
    size_t i = 0;
    while (i + 2 < peaks.size() && peaks[i + 1].first < f)
        ++i;
    auto value = [&] (long j) { return peaks[size_t (std::clamp<long> (j, 0, long (peaks.size()) - 1))].second; };
    const double t = (f - peaks[i].first) / (peaks[i + 1].first - peaks[i].first);
    const double p0 = value (long (i) - 1), p1 = value (long (i)), p2 = value (long (i) + 1), p3 = value (long (i) + 2);
    return 0.5
           * ((2.0 * p1) + (-p0 + p2) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t
              + (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * t * t * t);
}
} // namespace resynthesis_detail

// The voiced speech of x with its pitch times pitchRatio and its envelope scaled by formantScale
// (E'(f) = E(f / formantScale)); as long as x.
inline std::vector<double> resynthesise (const std::vector<double>& x, double rate, double pitchRatio,
                                         double formantScale)
{
    using resynthesis_detail::envelopeAt;
    constexpr double hopSeconds = 0.005, topHz = 10000.0;
    const auto frames = voicedFrames (x, rate, topHz, hopSeconds);
    const size_t hop = size_t (hopSeconds * rate);
    std::vector<double> y (x.size(), 0.0);
    // Every harmonic keeps the phase of its number times the fundamental's, so the sines of a
    // sample follow from one another: sin (h + 1) p = 2 cos p sin h p - sin (h - 1) p.
    double phase = 0.0;

    // Harmonic amplitudes of one frame at the new pitch, up to where the frame's envelope is known.
    auto amplitudes = [&] (const VoicedFrame& frame)
    {
        std::vector<double> a;
        const double f0 = frame.f0 * pitchRatio;
        for (double f = f0; f < std::min (topHz, 0.45 * rate); f += f0)
            a.push_back (std::exp (envelopeAt (frame.harmonics, f / formantScale)));
        return a;
    };
    // One stretch of samples from start to end, pitch and amplitudes moving linearly from a to b.
    auto render = [&] (size_t start, size_t end, double f0a, double f0b, const std::vector<double>& a,
                       const std::vector<double>& b)
    {
        const size_t harmonics = std::max (a.size(), b.size());
        for (size_t n = start; n < end && n < y.size(); ++n)
        {
            const double t = double (n - start) / double (end - start);
            const double f0 = (f0a + (f0b - f0a) * t) * pitchRatio;
            phase = std::fmod (phase + 2.0 * std::numbers::pi * f0 / rate, 2.0 * std::numbers::pi);
            const double twiceCos = 2.0 * std::cos (phase);
            double previous = 0.0, current = std::sin (phase), s = 0.0;
            for (size_t h = 0; h < harmonics && f0 * double (h + 1) < 0.45 * rate; ++h)
            {
                const double va = h < a.size() ? a[h] : 0.0, vb = h < b.size() ? b[h] : 0.0;
                s += (va + (vb - va) * t) * current;
                const double next = twiceCos * current - previous;
                previous = current;
                current = next;
            }
            y[n] += s;
        }
    };

    const std::vector<double> none;
    if (! frames.empty() && frames[0].centre >= hop)
        render (frames[0].centre - hop, frames[0].centre, frames[0].f0, frames[0].f0, none, amplitudes (frames[0]));
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto& frame = frames[i];
        const auto here = amplitudes (frame);
        const bool joined = i + 1 < frames.size() && frames[i + 1].centre - frame.centre <= hop + hop / 2;
        if (joined)
        {
            render (frame.centre, frames[i + 1].centre, frame.f0, frames[i + 1].f0, here, amplitudes (frames[i + 1]));
            continue;
        }
        // A voiced stretch ends: fade out over one hop; the next one fades in.
        render (frame.centre, frame.centre + hop, frame.f0, frame.f0, here, none);
        if (i + 1 < frames.size() && frames[i + 1].centre >= hop)
            render (frames[i + 1].centre - hop, frames[i + 1].centre, frames[i + 1].f0, frames[i + 1].f0, none,
                    amplitudes (frames[i + 1]));
    }
    return y;
}
} // namespace testsupport
