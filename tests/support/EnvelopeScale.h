#pragma once
// The overall formant scale of one recording against another, as voice_bench and the voice-model
// tests measure it, and the mel-cepstral distance between two voices.
//
// A voiced frame shows its spectral envelope only at its harmonics. The frame's envelope is taken
// as the straight line (in log amplitude) through its harmonic peaks; averaged over the voiced
// frames of an utterance, whose pitch wanders, that is close to the true envelope smoothed by a
// triangle reaching one pitch to either side. So a higher voice only has a smoother long-term
// envelope, and by how much is known: before two envelopes are compared, each is smoothed by the
// other's triangles, which leaves both smoothed alike and takes the pitch out of the comparison.
// The scale s is the one that best maps the first envelope E1 onto the second E2 on a logarithmic
// frequency axis over 300-5000 Hz, E2(f) = E1(f / s) + a + b ln f, where the level a and the tilt
// b are fitted and left out, so that a louder or brighter voice does not pass for one with other
// formants. (Up to 4000 Hz a voice at 400 Hz shows too few harmonics for 0.02.)

#include "engine/Fft.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace testsupport
{
struct LongTermEnvelope
{
    static constexpr double binHz = 10.0, topHz = 8000.0;
    std::vector<double> logAmplitude; // natural log, 0 ... 8 kHz in steps of binHz
    std::vector<double> f0;           // the pitch of each voiced frame, Hz

    int voicedFrames() const { return int (f0.size()); }
};

namespace envelope_detail
{
inline constexpr double lowestF0 = 50.0, highestF0 = 700.0;
inline constexpr double voicedCorrelation = 0.6;
inline constexpr double quietFrameDb = -30.0; // below the loud frames
inline constexpr double hopSeconds = 0.01;
inline constexpr double pitchSeconds = 0.046;   // the window that finds the pitch
inline constexpr double periodsPerWindow = 4.0; // the window that finds the harmonics

inline double interpolate (const std::vector<double>& v, double position)
{
    position = std::clamp (position, 0.0, double (v.size() - 1));
    const size_t k = std::min (size_t (position), v.size() - 2);
    const double f = position - double (k);
    return v[k] * (1.0 - f) + v[k + 1] * f;
}

inline std::vector<double> hann (int n)
{
    std::vector<double> w (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        w[size_t (i)] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (i + 0.5) / n);
    return w;
}

// Autocorrelation of n samples (zero-padded to m points, so without wrap-around), lags 0 ... m / 2:
// the power spectrum is real and even, so its inverse transform is a forward one divided by m.
inline void autocorrelation (RealFft& transform, const double* frame, int n, std::vector<double>& r)
{
    const int m = transform.size();
    std::vector<double> padded (size_t (m), 0.0), re (size_t (m / 2 + 1)), im (re.size());
    std::copy (frame, frame + n, padded.begin());
    transform.forward (padded.data(), re.data(), im.data());
    for (int k = 0; k <= m / 2; ++k)
        padded[size_t (k)] = (re[size_t (k)] * re[size_t (k)] + im[size_t (k)] * im[size_t (k)]) / m;
    for (int k = m / 2 + 1; k < m; ++k)
        padded[size_t (k)] = padded[size_t (m - k)];
    transform.forward (padded.data(), re.data(), im.data());
    r = std::move (re);
}

// The average of the triangles of half-width f0 * scale over the pitches of a recording (their
// counts by the pitch in Hz), on the envelope's grid, summing to 1.
inline std::vector<double> triangleKernel (const std::map<int, int>& f0Counts, double scale)
{
    const int half = int (f0Counts.rbegin()->first * scale / LongTermEnvelope::binHz) + 1;
    std::vector<double> kernel (size_t (2 * half + 1), 0.0);
    double sum = 0.0;
    for (const auto& [f0, count] : f0Counts)
    {
        const double width = std::max (1.0, f0 * scale / LongTermEnvelope::binHz);
        for (int v = -half; v <= half; ++v)
        {
            const double w = count * std::max (0.0, 1.0 - std::abs (v) / width);
            kernel[size_t (v + half)] += w;
            sum += w;
        }
    }
    for (double& k : kernel)
        k /= sum;
    return kernel;
}

// v smoothed by the kernel, worked out at grid positions first ... last only (the ends held).
inline void convolve (const std::vector<double>& v, const std::vector<double>& kernel, int first, int last,
                      std::vector<double>& out)
{
    const int half = int (kernel.size() / 2), n = int (v.size());
    out.assign (v.size(), 0.0);
    for (int k = std::max (first, 0); k <= std::min (last, n - 1); ++k)
    {
        double s = 0.0;
        for (int j = -half; j <= half; ++j)
            s += kernel[size_t (j + half)] * v[size_t (std::clamp (k + j, 0, n - 1))];
        out[size_t (k)] = s;
    }
}
} // namespace envelope_detail

// One voiced frame: its centre sample, its pitch and its harmonic peaks (frequency in Hz, natural
// log amplitude of the sinusoid) up to topHz.
struct VoicedFrame
{
    size_t centre = 0;
    double f0 = 0.0;
    std::vector<std::pair<double, double>> harmonics;
};

// The voiced frames of a recording, every hopSeconds, pauses and quiet breaths left out.
inline std::vector<VoicedFrame> voicedFrames (const std::vector<double>& x, double rate, double topHz,
                                              double hopSeconds = envelope_detail::hopSeconds)
{
    using namespace envelope_detail;
    std::vector<VoicedFrame> frames;
    int pitchWindow = 2;
    while (pitchWindow < int (pitchSeconds * rate))
        pitchWindow *= 2;
    const int hop = std::max (1, int (hopSeconds * rate));
    const std::vector<double> window = hann (pitchWindow);
    RealFft correlator (2 * pitchWindow);
    std::vector<double> windowCorrelation;
    autocorrelation (correlator, window.data(), pitchWindow, windowCorrelation);

    std::vector<size_t> centres;
    std::vector<double> energies;
    for (size_t start = 0; start + size_t (pitchWindow) <= x.size(); start += size_t (hop))
    {
        double e = 0.0;
        for (int i = 0; i < pitchWindow; ++i)
            e += x[start + size_t (i)] * x[start + size_t (i)];
        centres.push_back (start + size_t (pitchWindow / 2));
        energies.push_back (e);
    }
    if (energies.empty())
        return frames;
    std::vector<double> sorted = energies;
    std::sort (sorted.begin(), sorted.end());
    const double loud = sorted[size_t (0.95 * double (sorted.size() - 1))];
    const double quiet = loud * std::pow (10.0, quietFrameDb / 10.0);

    const int shortestLag = int (rate / highestF0), longestLag = std::min (int (rate / lowestF0), pitchWindow / 2);
    std::map<int, std::unique_ptr<RealFft>> transforms;
    std::map<int, std::vector<double>> windows;
    std::vector<double> frame, r, re, im, logPower;

    for (size_t f = 0; f < energies.size(); ++f)
    {
        if (energies[f] < quiet || ! (energies[f] > 0.0))
            continue;
        const size_t centre = centres[f];

        // Voicing and pitch from the window-corrected autocorrelation.
        frame.assign (size_t (pitchWindow), 0.0);
        for (int i = 0; i < pitchWindow; ++i)
            frame[size_t (i)] = x[centre - size_t (pitchWindow / 2) + size_t (i)] * window[size_t (i)];
        autocorrelation (correlator, frame.data(), pitchWindow, r);
        auto normalised = [&] (int lag)
        { return r[size_t (lag)] / r[0] / (windowCorrelation[size_t (lag)] / windowCorrelation[0]); };
        double best = 0.0;
        int period = shortestLag;
        for (int lag = shortestLag; lag <= longestLag; ++lag)
            if (normalised (lag) > best)
            {
                best = normalised (lag);
                period = lag;
            }
        if (best < voicedCorrelation || period <= shortestLag || period >= longestLag)
            continue;
        // The shortest lag nearly as good as the best guards against taking twice the period.
        for (int lag = shortestLag + 1; lag < period; ++lag)
            if (normalised (lag) > 0.9 * best && normalised (lag) >= normalised (lag - 1)
                && normalised (lag) >= normalised (lag + 1))
            {
                period = lag;
                break;
            }
        const double a = normalised (period - 1), b = normalised (period), c = normalised (period + 1);
        const double curvature = a - 2.0 * b + c;
        const double lag = period + (curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0);
        VoicedFrame voiced;
        voiced.centre = centre;
        voiced.f0 = rate / lag;

        // Harmonic peaks, in a window of a few periods.
        int n = 2;
        while (n < int (periodsPerWindow * lag))
            n *= 2;
        if (centre < size_t (n / 2) || centre + size_t (n / 2) > x.size())
            continue;
        auto& transform = transforms[n];
        if (transform == nullptr)
        {
            transform = std::make_unique<RealFft> (n);
            windows[n] = hann (n);
        }
        const auto& w = windows[n];
        frame.assign (size_t (n), 0.0);
        for (int i = 0; i < n; ++i)
            frame[size_t (i)] = x[centre - size_t (n / 2) + size_t (i)] * w[size_t (i)];
        re.assign (size_t (n / 2 + 1), 0.0);
        im.assign (re.size(), 0.0);
        transform->forward (frame.data(), re.data(), im.data());
        // A sinusoid of amplitude A peaks at A n / 4 under the window.
        logPower.assign (re.size(), 0.0);
        for (size_t k = 0; k < re.size(); ++k)
            logPower[k] = std::log ((re[k] * re[k] + im[k] * im[k]) * 16.0 / (double (n) * n) + 1e-30);

        const double frameBinHz = rate / n;
        auto& harmonics = voiced.harmonics;
        double spacing = voiced.f0;
        for (double expected = voiced.f0; expected < topHz + spacing; expected += spacing)
        {
            const int lo = std::max (1, int ((expected - 0.3 * spacing) / frameBinHz));
            const int hi = std::min (int (re.size()) - 2, int ((expected + 0.3 * spacing) / frameBinHz) + 1);
            if (lo >= hi)
                break;
            int m = lo;
            for (int k = lo + 1; k <= hi; ++k)
                if (logPower[size_t (k)] > logPower[size_t (m)])
                    m = k;
            const double p0 = logPower[size_t (m - 1)], p1 = logPower[size_t (m)], p2 = logPower[size_t (m + 1)];
            const double bend = p0 - 2.0 * p1 + p2;
            const double delta = bend < 0.0 ? std::clamp (0.5 * (p0 - p2) / bend, -0.5, 0.5) : 0.0;
            const double frequency = (m + delta) * frameBinHz;
            harmonics.emplace_back (frequency, 0.5 * (p1 - 0.25 * (p0 - p2) * delta));
            // The next harmonic is looked for where this one's number says the pitch is; a peak
            // that says otherwise by more than a fifth ends the search.
            spacing = frequency / double (harmonics.size());
            if (std::abs (spacing - voiced.f0) > 0.2 * voiced.f0)
            {
                harmonics.pop_back();
                break;
            }
            expected = frequency;
        }
        if (harmonics.size() >= 2)
            frames.push_back (std::move (voiced));
    }
    return frames;
}

// The long-term envelope of the voiced frames of a recording at the given rate.
inline LongTermEnvelope longTermEnvelope (const std::vector<double>& x, double rate)
{
    LongTermEnvelope result;
    const int bins = int (LongTermEnvelope::topHz / LongTermEnvelope::binHz) + 1;
    result.logAmplitude.assign (size_t (bins), 0.0);
    for (const auto& frame : voicedFrames (x, rate, LongTermEnvelope::topHz))
    {
        // Straight lines between the harmonic peaks, held flat beyond the first and the last.
        const auto& harmonics = frame.harmonics;
        size_t h = 0;
        for (int k = 0; k < bins; ++k)
        {
            const double hz = k * LongTermEnvelope::binHz;
            while (h + 1 < harmonics.size() && harmonics[h + 1].first < hz)
                ++h;
            double v;
            if (hz <= harmonics.front().first)
                v = harmonics.front().second;
            else if (h + 1 >= harmonics.size())
                v = harmonics.back().second;
            else
            {
                const auto& [fa, va] = harmonics[h];
                const auto& [fb, vb] = harmonics[h + 1];
                v = va + (vb - va) * (hz - fa) / std::max (fb - fa, 1e-9);
            }
            result.logAmplitude[size_t (k)] += v;
        }
        result.f0.push_back (frame.f0);
    }
    if (! result.f0.empty())
        for (double& v : result.logAmplitude)
            v /= double (result.f0.size());
    return result;
}

// How well one scale maps the envelope from onto to over lowHz ... highHz: the first envelope
// scaled and smoothed by the second's triangles, against the second smoothed by the first's,
// scaled alike; the RMS difference in dB after the best level and tilt.
class EnvelopeComparison
{
public:
    EnvelopeComparison (const LongTermEnvelope& fromEnvelope, const LongTermEnvelope& toEnvelope, double lowHz = 300.0,
                        double highHz = 5000.0)
        : from (fromEnvelope)
        , to (toEnvelope)
        , first (int (lowHz / LongTermEnvelope::binHz) - 1)
        , last (int (highHz / LongTermEnvelope::binHz) + 2)
        , logF (points)
    {
        if (from.voicedFrames() == 0 || to.voicedFrames() == 0)
            return;
        auto counts = [] (const LongTermEnvelope& e)
        {
            std::map<int, int> c;
            for (double f0 : e.f0)
                ++c[int (std::lround (f0))];
            return c;
        };
        fromF0 = counts (from);
        toKernel = envelope_detail::triangleKernel (counts (to), 1.0);
        for (int j = 0; j < points; ++j)
            logF[size_t (j)] = std::log (lowHz) + (std::log (highHz) - std::log (lowHz)) * j / (points - 1);
        for (double v : logF)
            meanLogF += v / points;
        for (double v : logF)
            sxx += (v - meanLogF) * (v - meanLogF);
    }

    bool usable() const { return ! toKernel.empty(); }

    double mismatchDb (double scale) const
    {
        using namespace envelope_detail;
        std::vector<double> scaled (from.logAmplitude.size()), source, target, difference (points);
        for (size_t k = 0; k < scaled.size(); ++k)
            scaled[k] = interpolate (from.logAmplitude, double (k) / scale);
        convolve (scaled, toKernel, first, last, source);
        convolve (to.logAmplitude, triangleKernel (fromF0, scale), first, last, target);
        double mean = 0.0;
        for (int j = 0; j < points; ++j)
        {
            const double position = std::exp (logF[size_t (j)]) / LongTermEnvelope::binHz;
            difference[size_t (j)] = interpolate (target, position) - interpolate (source, position);
            mean += difference[size_t (j)] / points;
        }
        double sxy = 0.0;
        for (int j = 0; j < points; ++j)
            sxy += (logF[size_t (j)] - meanLogF) * (difference[size_t (j)] - mean);
        const double slope = sxy / sxx;
        double sum = 0.0;
        for (int j = 0; j < points; ++j)
        {
            const double e = difference[size_t (j)] - mean - slope * (logF[size_t (j)] - meanLogF);
            sum += e * e;
        }
        return 20.0 / std::log (10.0) * std::sqrt (sum / points);
    }

    // The scale (0.5 to 2) with the least mismatch: a coarse search, a fine one around its best,
    // and a parabola through the finest three. 0 when either envelope is empty.
    double bestScale() const
    {
        if (! usable())
            return 0.0;
        auto search = [&] (double lowLog, double highLog, double step)
        {
            const int steps = int ((highLog - lowLog) / step + 0.5);
            std::vector<double> values (size_t (steps + 1));
            int bestIndex = 0;
            for (int i = 0; i <= steps; ++i)
            {
                values[size_t (i)] = mismatchDb (std::exp (lowLog + i * step));
                if (values[size_t (i)] < values[size_t (bestIndex)])
                    bestIndex = i;
            }
            double offset = 0.0;
            if (bestIndex > 0 && bestIndex < steps)
            {
                const double a = values[size_t (bestIndex - 1)], b = values[size_t (bestIndex)],
                             c = values[size_t (bestIndex + 1)];
                if (a - 2.0 * b + c > 0.0)
                    offset = 0.5 * (a - c) / (a - 2.0 * b + c);
            }
            return lowLog + (bestIndex + offset) * step;
        };
        const double coarse = search (std::log (0.5), std::log (2.0), 0.01);
        return std::exp (search (coarse - 0.02, coarse + 0.02, 0.001));
    }

private:
    static constexpr int points = 300;
    const LongTermEnvelope& from;
    const LongTermEnvelope& to;
    int first, last;
    std::vector<double> logF;
    double meanLogF = 0.0, sxx = 0.0;
    std::map<int, int> fromF0;
    std::vector<double> toKernel;
};

// The scale s (0.5 to 2) for which to (f) best matches from (f / s), level and tilt aside: above
// 1 the second voice's formants are higher. 0 when either envelope is empty.
inline double envelopeScale (const LongTermEnvelope& from, const LongTermEnvelope& to, double lowHz = 300.0,
                             double highHz = 5000.0)
{
    return EnvelopeComparison (from, to, lowHz, highHz).bestScale();
}

// Mel-cepstral distance in dB between two long-term envelopes: order 24 on a mel axis over
// 0 ... 8 kHz (all-pass constant 0.42), level left out.
inline double melCepstralDistance (const LongTermEnvelope& a, const LongTermEnvelope& b)
{
    using envelope_detail::interpolate;
    constexpr int order = 24, points = 512;
    constexpr double alpha = 0.42;
    std::vector<double> difference (order + 1, 0.0);
    for (int i = 0; i < points; ++i)
    {
        // Uniform on the warped axis; back to linear frequency through the inverse all-pass.
        const double warped = std::numbers::pi * (i + 0.5) / points;
        const double linear = warped + 2.0 * std::atan (-alpha * std::sin (warped) / (1.0 + alpha * std::cos (warped)));
        const double position = linear / std::numbers::pi * LongTermEnvelope::topHz / LongTermEnvelope::binHz;
        const double d = interpolate (a.logAmplitude, position) - interpolate (b.logAmplitude, position);
        for (int m = 1; m <= order; ++m)
            difference[size_t (m)] += 2.0 / points * d * std::cos (m * warped);
    }
    double sum = 0.0;
    for (int m = 1; m <= order; ++m)
        sum += difference[size_t (m)] * difference[size_t (m)];
    return 10.0 / std::log (10.0) * std::sqrt (2.0 * sum);
}
} // namespace testsupport
