#include "engine/Mcep.h"

#include "engine/Fft.h"
#include "engine/FrequencyWarping.h"
#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
auto sz (int n) { return static_cast<std::size_t> (n); }

double flooredPower (double magnitude, double e = 0.0) { return std::max (magnitude * magnitude + e, mcepPowerFloor); }

// Fills b, h and t of the Newton-Raphson system from r(0 ... 2m).
void buildSystem (const double* r, int m, double alpha, double* b, double* h, double* t)
{
    double power = 1.0; // (-alpha)^i
    for (int i = 0; i <= m; ++i)
    {
        b[i] = r[i] - power;
        power *= -alpha;
    }
    for (int i = 0; i <= 2 * m; ++i)
        h[i] = r[i];
    for (int i = 0; i <= 2 * m; i += 2)
        h[i] -= r[0];
    for (int i = 0; i <= m; ++i)
        t[i] = r[i];
    for (int i = 2; i <= m; i += 2)
        t[i] += r[0];
    t[0] = 2.0 * r[0];
}

void reportSingular (int iteration)
{
    orvik::diag::post (orvik::diag::Stream::err, "mcep : Error in theq() at %dth iteration !\n", iteration);
}
} // namespace

McepWork::McepWork (int fftl, int order)
    : c (sz (fftl))
    , p (sz (fftl))
    , re (sz (fftl))
    , im (sz (fftl))
    , r (sz (2 * order + 1))
    , b (sz (order + 1))
    , h (sz (2 * order + 1))
    , t (sz (order + 1))
    , d (sz (order + 1))
    , warp (sz (2 * (std::max (fftl / 2, 2 * order) + 1)))
    , theqWork (order + 1)
{
}

int mcep (const double* spectrum, int fftl, double* mc, int order, double alpha, int itr1, int itr2, double dd,
          double e, McepWork& w)
{
    const int n = fftl;
    const int half = n / 2;
    for (int k = 0; k < n; ++k)
    {
        w.p[sz (k)] = flooredPower (spectrum[k]);
        w.c[sz (k)] = std::log (flooredPower (spectrum[k], e));
        w.im[sz (k)] = 0.0;
    }
    fft (w.c.data(), w.im.data(), n, true);
    w.c[0] /= 2.0;
    w.c[sz (half)] /= 2.0;
    warp_cepstrum (w.c.data(), half, mc, order, alpha, w.warp.data());
    double s = w.c[0];

    for (int j = 1; j <= itr2; ++j)
    {
        std::fill (w.re.begin(), w.re.end(), 0.0);
        std::fill (w.im.begin(), w.im.end(), 0.0);
        warp_cepstrum (mc, order, w.re.data(), half, -alpha, w.warp.data());
        fft (w.re.data(), w.im.data(), n, false);
        for (int k = 0; k < n; ++k)
        {
            w.re[sz (k)] = w.p[sz (k)] / std::exp (2.0 * w.re[sz (k)]);
            w.im[sz (k)] = 0.0;
        }
        fft (w.re.data(), w.im.data(), n, true);
        warp_sequence (w.re.data(), half, w.r.data(), 2 * order, alpha, w.warp.data());

        if (j >= itr1)
        {
            if (std::fabs ((w.r[0] - s) / w.r[0]) < dd)
                return 0;
            s = w.r[0];
        }
        buildSystem (w.r.data(), order, alpha, w.b.data(), w.h.data(), w.t.data());
        if (theq (w.t.data(), w.h.data(), w.d.data(), w.b.data(), order + 1, -1.0, w.theqWork) == -1)
        {
            reportSingular (j);
            return -1;
        }
        for (int i = 0; i <= order; ++i)
            mc[i] += w.d[sz (i)];
    }
    return -1;
}

McepMaps::McepMaps (int fftl, int m, double alpha)
{
    const int half = fftl / 2;
    const int bins = half + 1;

    // Real part of the inverse transform of a symmetric spectrum given by its bins 0 ... half:
    // x(n) = (S0 + (-1)^n S_half + 2 sum S_k cos(2 pi k n / N)) / N, for n = 0 ... half.
    std::vector<double> cosine (sz (fftl));
    for (int i = 0; i < fftl; ++i)
        cosine[sz (i)] = std::cos (2.0 * std::numbers::pi * i / fftl);

    // The cosine of bin k at sample n is cosine[(k n) mod N], the same entry either way round;
    // rows are filled in order with the index stepped instead of multiplied.
    std::vector<double> inverse (sz (bins) * sz (bins));
    std::vector<double> forward (sz (bins) * sz (bins)); // row k: bin k at samples 0 ... half
    for (int n = 0; n < bins; ++n)
    {
        auto* inverseRow = inverse.data() + sz (n) * sz (bins);
        auto* forwardRow = forward.data() + sz (n) * sz (bins);
        int index = 0;
        for (int k = 0; k < bins; ++k)
        {
            const double c = cosine[sz (index)];
            auto weight = (k == 0 || k == half) ? 1.0 : 2.0;
            inverseRow[k] = weight * c / fftl;
            forwardRow[k] = c;
            index += n;
            if (index >= fftl)
                index -= fftl;
        }
    }

    auto warpOut = warp_matrix (warp_cepstrum, m, half, -alpha);
    cepstrumToLogSpectrum = LinearMap (bins, m + 1, LinearMap::multiply (forward, warpOut, bins, bins, m + 1));

    auto warpCorrelation = warp_matrix (warp_sequence, half, 2 * m, alpha);
    spectrumToCorrelation = LinearMap (2 * m + 1, bins,
                                       LinearMap::multiply (warpCorrelation, inverse, 2 * m + 1, bins, bins));

    // Initial estimate: halve c(0) and c(N/2), then warp to order m; the halved c(0) is kept too.
    // The inverse transform is no longer needed whole, so it is halved in place.
    auto& halved = inverse;
    for (int k = 0; k < bins; ++k)
    {
        halved[sz (k)] /= 2.0;
        halved[sz (half) * sz (bins) + sz (k)] /= 2.0;
    }
    auto warpIn = warp_matrix (warp_cepstrum, half, m, alpha);
    auto initialRows = LinearMap::multiply (warpIn, halved, m + 1, bins, bins);
    initialRows.insert (initialRows.end(), halved.begin(), halved.begin() + bins);
    logSpectrumToCepstrum = LinearMap (m + 2, bins, initialRows);
}

namespace
{
struct SharedMaps
{
    int fftl, order;
    double alpha;
    McepMaps maps;
};

// Published once and never changed or freed; the engine uses at most one set per rate.
constexpr int sharedMapSlots = 8;
std::atomic<const SharedMaps*> sharedMaps[sharedMapSlots];

bool matches (const SharedMaps* s, int fftl, int order, double alpha)
{
    // By bits: -0 and +0 warp to zeros of different signs.
    return s->fftl == fftl && s->order == order
           && std::bit_cast<std::uint64_t> (s->alpha) == std::bit_cast<std::uint64_t> (alpha);
}
} // namespace

const McepMaps& mcep_maps_for (int fftl, int order, double alpha, std::unique_ptr<const McepMaps>& owned)
{
    for (auto& slot : sharedMaps)
    {
        const auto* s = slot.load (std::memory_order_acquire);
        if (s == nullptr)
            break;
        if (matches (s, fftl, order, alpha))
            return s->maps;
    }
    if (! std::isfinite (alpha))
    {
        owned = std::make_unique<const McepMaps> (fftl, order, alpha);
        return *owned;
    }

    // Built outside any lock; when two threads race, the first to publish wins and the other's
    // copy is dropped.
    auto built = std::unique_ptr<SharedMaps> (new SharedMaps { fftl, order, alpha, McepMaps (fftl, order, alpha) });
    for (auto& slot : sharedMaps)
    {
        const SharedMaps* expected = nullptr;
        if (slot.compare_exchange_strong (expected, built.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return built.release()->maps;
        if (matches (expected, fftl, order, alpha))
            return expected->maps;
    }
    // Moving keeps the matrices' storage, so their alignment holds.
    owned = std::make_unique<const McepMaps> (std::move (built->maps));
    return *owned;
}

McepAnalyzer::McepAnalyzer (int fftLength, int order, double allPass)
    : fftl (fftLength)
    , half (fftLength / 2)
    , m (order)
    , alpha (allPass)
    , maps (&mcep_maps_for (fftl, m, alpha, ownMaps))
    , theqWork (order + 1)
{
    const int bins = half + 1;
    const auto& logSpectrumToCepstrum = maps->logSpectrumToCepstrum;
    const auto& cepstrumToLogSpectrum = maps->cepstrumToLogSpectrum;
    const auto& spectrumToCorrelation = maps->spectrumToCorrelation;

    power.resize (sz (bins));
    logPower.resize (sz (bins));
    initial.assign (sz (logSpectrumToCepstrum.paddedOutputs()), 0.0);
    logSpectrum.assign (sz (cepstrumToLogSpectrum.paddedOutputs()), 0.0);
    ratio.resize (sz (bins));
    r.assign (sz (spectrumToCorrelation.paddedOutputs()), 0.0);
    b.resize (sz (m + 1));
    h.resize (sz (2 * m + 1));
    t.resize (sz (m + 1));
    d.resize (sz (m + 1));
}

int McepAnalyzer::analyze (const double* magnitude, double* mc, double dd)
{
    const int bins = half + 1;
    for (int k = 0; k < bins; ++k)
    {
        power[sz (k)] = flooredPower (magnitude[k]);
        logPower[sz (k)] = std::log (power[sz (k)]);
    }
    maps->logSpectrumToCepstrum.apply (logPower.data(), initial.data());
    std::copy (initial.begin(), initial.begin() + m + 1, mc);
    const double s = initial[sz (m + 1)];

    maps->cepstrumToLogSpectrum.apply (mc, logSpectrum.data());
    for (int k = 0; k < bins; ++k)
        ratio[sz (k)] = power[sz (k)] / std::exp (2.0 * logSpectrum[sz (k)]);
    maps->spectrumToCorrelation.apply (ratio.data(), r.data());

    if (std::fabs ((r[0] - s) / r[0]) < dd)
        return mcepConverged;
    buildSystem (r.data(), m, alpha, b.data(), h.data(), t.data());
    if (theq (t.data(), h.data(), d.data(), b.data(), m + 1, -1.0, theqWork) == -1)
    {
        reportSingular (1);
        return mcepStepFailed;
    }
    for (int i = 0; i <= m; ++i)
        mc[i] += d[sz (i)];
    return mcepStepped;
}
