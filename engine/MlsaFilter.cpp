#include "engine/MlsaFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
auto sz (int n) { return static_cast<std::size_t> (n); }
constexpr int S = MlsaBlock::sections;

double firstStage (double x, double b1, double a, double aa, MlsaBlock& block)
{
    auto* d = block.firstStage;
    auto* pt = block.firstTaps;
    double out = 0.0;
    for (int i = MlsaBlock::padeOrder; i >= 1; --i)
    {
        d[i] = aa * pt[i - 1] + a * d[i];
        pt[i] = d[i] * b1;
        auto v = pt[i] * MlsaBlock::pade[i];
        x = (i & 1) ? x + v : x - v;
        out += v;
    }
    pt[0] = x;
    return out + x;
}

// The five warped FIR sections run side by side: each takes the previous sample's tap of the
// section before it, so within one sample they are independent.
double secondStage (double x, const double* b, int m, double a, double aa, MlsaBlock& block)
{
    auto* v = block.fir.data();
    auto* pt = block.secondTaps;
    double y[S] = {};
    double previous[S];
    for (int s = 0; s < S; ++s)
    {
        previous[s] = v[S + s];
        v[S + s] = aa * pt[s] + a * v[S + s];
    }
    for (int k = 2; k <= m; ++k)
    {
        auto* row = v + k * S;
        const auto* below = row - S;
        const double bk = b[k];
        for (int s = 0; s < S; ++s)
        {
            auto old = row[s];
            auto updated = previous[s] + a * (old - below[s]);
            row[s] = updated;
            previous[s] = old;
            y[s] += updated * bk;
        }
    }
    double out = 0.0;
    for (int i = MlsaBlock::padeOrder; i >= 1; --i)
    {
        pt[i] = y[i - 1];
        auto value = pt[i] * MlsaBlock::pade[i];
        x = (i & 1) ? x + value : x - value;
        out += value;
    }
    pt[0] = x;
    return out + x;
}
} // namespace

void mc_to_b (const double* c, double* b, int m, double alpha)
{
    b[m] = c[m];
    for (int i = m - 1; i >= 0; --i)
        b[i] = c[i] - alpha * b[i + 1];
}

MlsaBlock::MlsaBlock (int filterOrder, int hop)
    : order (filterOrder), period (hop), current (sz (filterOrder + 1), 0.0), next (sz (filterOrder + 1), 0.0),
      increment (sz (filterOrder + 1), 0.0), fir (sz ((filterOrder + 2) * S), 0.0)
{
}

void MlsaBlock::resetDelays()
{
    std::fill (std::begin (firstStage), std::end (firstStage), 0.0);
    std::fill (std::begin (firstTaps), std::end (firstTaps), 0.0);
    std::fill (fir.begin(), fir.end(), 0.0);
    std::fill (std::begin (secondTaps), std::end (secondTaps), 0.0);
}

double mlsa_filter_sample (double x, const double* b, int m, double alpha, MlsaBlock& block)
{
    auto aa = 1.0 - alpha * alpha;
    auto y = firstStage (x, m >= 1 ? b[1] : 0.0, alpha, aa, block);
    return secondStage (y, b, m, alpha, aa, block);
}

int mlsa_filter_signal (const double* input, const double* c, int m, double alpha, MlsaBlock& block, double* output)
{
    auto* current = block.current.data();
    if (block.firstCall < 0.0)
    {
        block.firstCall = 1.0;
        mc_to_b (c, current, m, alpha);
        return 0;
    }
    auto* next = block.next.data();
    auto* increment = block.increment.data();
    mc_to_b (c, next, m, alpha);
    for (int i = 0; i <= m; ++i)
        increment[i] = (next[i] - current[i]) * block.interpolationPeriod / block.period;

    bool finite = true;
    for (int n = 0; n < block.period; ++n)
    {
        output[n] = mlsa_filter_sample (input[n], current, m, alpha, block);
        finite = finite && std::isfinite (output[n]);
        for (int i = 0; i <= m; ++i)
            current[i] += increment[i];
    }
    std::copy (next, next + m + 1, current);

    if (! finite)
    {
        std::fill (output, output + block.period, 0.0);
        block.resetDelays();
    }
    return block.period;
}
