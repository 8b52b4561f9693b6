#pragma once
// How clear a converted voice is and what it keeps of its input, as voice_bench and the
// voice-model tests measure it: the harmonic-to-noise ratio below 2 kHz at the pitch a tracker
// found, how many of the input's voiced frames stay voiced, the balance of the upper band against
// the lower, the latency between input and output, and the output's peaks and onset.
//
// HNR = 10 log10 (r / (1 - r)), r the normalised autocorrelation at the pitch period of the
// signal low-passed at 2 kHz (so a brighter or darker spectral tilt does not count), per 5 ms
// frame that the pitch tracker calls voiced.

#include "engine/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace testsupport
{
namespace voice_quality_detail
{
inline constexpr double hopSeconds = 0.005;
inline constexpr double hnrCutoffHz = 2000.0, hnrRollOffHz = 200.0;
inline constexpr double periodSearch = 0.1;    // lags within 10 % of the tracked period
inline constexpr double shortestWindow = 0.02; // seconds; and at least two periods
inline constexpr double envelopeSeconds = 0.001;
} // namespace voice_quality_detail

// x low-passed at cutoffHz (a raised-cosine roll-off of rollOffHz below it, zero phase).
inline std::vector<double> lowPassed (const std::vector<double>& x, double rate, double cutoffHz, double rollOffHz)
{
    const int n = fft_size_for (int (x.size()));
    std::vector<double> re (size_t (n), 0.0), im (size_t (n), 0.0);
    std::copy (x.begin(), x.end(), re.begin());
    fft (re.data(), im.data(), n, false);
    for (int k = 0; k <= n / 2; ++k)
    {
        const double hz = double (k) * rate / n;
        const double from = cutoffHz - rollOffHz;
        const double g = hz <= from ? 1.0
                         : hz >= cutoffHz
                             ? 0.0
                             : 0.5 + 0.5 * std::cos (std::numbers::pi * (hz - from) / rollOffHz);
        re[size_t (k)] *= g;
        im[size_t (k)] *= g;
        if (k > 0 && k < n / 2)
        {
            re[size_t (n - k)] *= g;
            im[size_t (n - k)] *= g;
        }
    }
    fft (re.data(), im.data(), n, true);
    re.resize (x.size());
    return re;
}

// HNR in dB per 5 ms frame of a pitch track (F0 per frame, 0 unvoiced); NaN in unvoiced frames.
inline std::vector<double> hnrTrack (const std::vector<double>& x, double rate, const std::vector<double>& f0)
{
    using namespace voice_quality_detail;
    // Below 2 kHz, every second or third sample (16 kHz or more) still resolves the period finely.
    const int step = std::max (1, int (rate / 16000.0));
    const double low = rate / step;
    const auto filtered = lowPassed (x, rate, hnrCutoffHz, hnrRollOffHz);
    std::vector<double> y;
    for (size_t i = 0; i < filtered.size(); i += size_t (step))
        y.push_back (filtered[i]);

    std::vector<double> hnr (f0.size(), std::nan (""));
    for (size_t t = 0; t < f0.size(); ++t)
    {
        if (! (f0[t] > 0.0))
            continue;
        const double period = low / f0[t];
        const int window = int (std::max (2.0 * period, shortestWindow * low));
        const int lowest = std::max (2, int (std::floor (period * (1.0 - periodSearch))));
        const int highest = int (std::ceil (period * (1.0 + periodSearch)));
        const long start = long (std::lround (double (t) * hopSeconds * low)) - window / 2;
        if (start < 0 || size_t (start + window + highest + 1) > y.size())
            continue;
        const double* a = y.data() + start;
        std::vector<double> r (size_t (highest - lowest + 1));
        for (int lag = lowest; lag <= highest; ++lag)
        {
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (int i = 0; i < window; ++i)
            {
                ab += a[i] * a[i + lag];
                aa += a[i] * a[i];
                bb += a[i + lag] * a[i + lag];
            }
            r[size_t (lag - lowest)] = aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
        }
        const size_t best = size_t (std::max_element (r.begin(), r.end()) - r.begin());
        double peak = r[best];
        if (best > 0 && best + 1 < r.size())
        {
            const double p = r[best - 1], q = r[best + 1], c = 2.0 * peak - p - q;
            if (c > 0.0)
                peak += 0.125 * (q - p) * (q - p) / c;
        }
        const double clamped = std::clamp (peak, 1e-4, 1.0 - 1e-4);
        hnr[t] = 10.0 * std::log10 (clamped / (1.0 - clamped));
    }
    return hnr;
}

// The delay of output behind input in 5 ms frames (0 ... maxSeconds): where their log-energy
// envelopes line up best.
inline int latencyFrames (const std::vector<double>& input, const std::vector<double>& output, double rate,
                          double maxSeconds = 0.3)
{
    using namespace voice_quality_detail;
    const size_t n = size_t (std::lround (envelopeSeconds * rate));
    auto envelope = [&] (const std::vector<double>& x)
    {
        std::vector<double> e;
        for (size_t s = 0; s + n <= x.size(); s += n)
        {
            double sum = 0.0;
            for (size_t i = s; i < s + n; ++i)
                sum += x[i] * x[i];
            e.push_back (std::log (sum / double (n) + 1e-10));
        }
        return e;
    };
    const auto a = envelope (input), b = envelope (output);
    const int maxLag = int (maxSeconds / envelopeSeconds);
    int bestLag = 0;
    double best = -1e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        size_t count = 0;
        for (size_t i = 0; i + size_t (lag) < b.size() && i < a.size(); ++i, ++count)
            sum += a[i] * b[i + size_t (lag)];
        if (count > a.size() / 2 && sum / double (count) > best)
        {
            best = sum / double (count);
            bestLag = lag;
        }
    }
    return int (std::lround (bestLag * envelopeSeconds / hopSeconds));
}

// Median HNR of input and output over the frames voiced in both (output delayed by lag frames),
// and the share of the input's voiced frames that the output's tracker also calls voiced.
struct VoicedComparison
{
    double inputHnr = 0.0, outputHnr = 0.0;
    double voicing = 0.0; // 0 ... 1
    int frames = 0;       // voiced in both
    double hnrChange() const { return outputHnr - inputHnr; }
};

inline double medianOf (std::vector<double> v)
{
    if (v.empty())
        return std::nan ("");
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline VoicedComparison compareVoiced (const std::vector<double>& inputF0, const std::vector<double>& inputHnr,
                                       const std::vector<double>& outputF0, const std::vector<double>& outputHnr,
                                       int lag)
{
    VoicedComparison c;
    std::vector<double> in, out;
    int voiced = 0, kept = 0;
    for (size_t t = 0; t < inputF0.size(); ++t)
    {
        if (! (inputF0[t] > 0.0))
            continue;
        const size_t u = t + size_t (lag);
        if (u >= outputF0.size())
            break;
        ++voiced;
        if (! (outputF0[u] > 0.0))
            continue;
        ++kept;
        if (t < inputHnr.size() && u < outputHnr.size() && std::isfinite (inputHnr[t]) && std::isfinite (outputHnr[u]))
        {
            in.push_back (inputHnr[t]);
            out.push_back (outputHnr[u]);
        }
    }
    c.voicing = voiced > 0 ? double (kept) / voiced : 0.0;
    c.frames = int (in.size());
    c.inputHnr = medianOf (in);
    c.outputHnr = medianOf (out);
    return c;
}

// The long-term level of 2.2 ... 5 kHz against 0.3 ... 2.2 kHz in dB, over the frames within
// 30 dB of the loudest.
inline double bandBalanceDb (const std::vector<double>& x, double rate)
{
    constexpr int n = 2048;
    constexpr double splitHz = 2200.0, lowHz = 300.0, highHz = 5000.0, quietDb = 30.0;
    RealFft transform (n);
    std::vector<double> frame (n), re (n / 2 + 1), im (n / 2 + 1);
    std::vector<std::vector<double>> spectra;
    std::vector<double> energies;
    for (size_t s = 0; s + n <= x.size(); s += n / 2)
    {
        double energy = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (i + 0.5) / n);
            frame[size_t (i)] = x[s + size_t (i)] * w;
            energy += frame[size_t (i)] * frame[size_t (i)];
        }
        transform.forward (frame.data(), re.data(), im.data());
        std::vector<double> power (re.size());
        for (size_t k = 0; k < re.size(); ++k)
            power[k] = re[k] * re[k] + im[k] * im[k];
        spectra.push_back (std::move (power));
        energies.push_back (energy);
    }
    if (energies.empty())
        return 0.0;
    const double loudest = *std::max_element (energies.begin(), energies.end());
    double lower = 0.0, upper = 0.0;
    for (size_t f = 0; f < spectra.size(); ++f)
    {
        if (energies[f] < loudest * std::pow (10.0, -quietDb / 10.0))
            continue;
        for (size_t k = 0; k < spectra[f].size(); ++k)
        {
            const double hz = double (k) * rate / n;
            if (hz >= lowHz && hz < splitHz)
                lower += spectra[f][k];
            else if (hz >= splitHz && hz < highHz)
                upper += spectra[f][k];
        }
    }
    return 10.0 * std::log10 ((upper + 1e-30) / (lower + 1e-30));
}

inline double peakOf (const std::vector<double>& x)
{
    double peak = 0.0;
    for (double v : x)
        peak = std::max (peak, std::fabs (v));
    return peak;
}

// The largest of the first count samples that are not zero: how far an output that starts
// after silence jumps at once.
inline double onsetStep (const std::vector<double>& x, int count = 64)
{
    double largest = 0.0;
    for (size_t i = 0; i < x.size() && count > 0; ++i)
        if (x[i] != 0.0)
        {
            largest = std::max (largest, std::fabs (x[i]));
            --count;
        }
    return largest;
}

// RMS over the 10 ms stretches within 40 dB of the loudest: the level of the speech itself.
inline double activeRms (const std::vector<double>& x, double rate)
{
    const size_t n = size_t (rate / 100.0);
    std::vector<double> energies;
    for (size_t s = 0; s + n <= x.size(); s += n)
    {
        double e = 0.0;
        for (size_t i = s; i < s + n; ++i)
            e += x[i] * x[i];
        energies.push_back (e / double (n));
    }
    if (energies.empty())
        return 0.0;
    const double loudest = *std::max_element (energies.begin(), energies.end());
    double sum = 0.0;
    int count = 0;
    for (double e : energies)
        if (e >= loudest * 1e-4)
        {
            sum += e;
            ++count;
        }
    return std::sqrt (sum / count);
}
} // namespace testsupport
