#include "engine/MlsaFilter.h"
#include "engine/VectorLanes.h"

#include <algorithm>
#include <cmath>

// The lane type only lives inside the filter's clones.
#pragma GCC diagnostic ignored "-Wpsabi"

// Helpers are inlined into the clone that runs a whole hop, so they take its instruction set.
#define MLSA_INLINE inline __attribute__ ((always_inline))

namespace
{
auto sz (int n) { return static_cast<std::size_t> (n); }
constexpr int S = MlsaBlock::sections;
// The most a filter within the exponent limit can amplify.
const double runawayGain = std::exp (MlsaBlock::exponentLimit);

MLSA_INLINE double firstStage (double x, double b1, double a, double aa, MlsaBlock& block)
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

// Eight lanes: the five sections and three idle ones, so one vector holds one delay of every
// section. Unaligned, so plain vectors can hold the delays.
using Lanes = Lanes8;
static_assert (MlsaBlock::laneCount * sizeof (double) == sizeof (Lanes));

// The warped FIR sections run side by side: each takes the previous sample's tap of the section
// before it, so within one sample they are independent. Along the chain of one section,
// v[k] = v[k-1](old) + a (v[k](old) - v[k-1](new)) is evaluated four delays at a time from the
// delay before them, which shortens the serial dependency the recursion would otherwise have.
MLSA_INLINE Lanes firSections (double* __restrict delays, const Lanes u, const double* __restrict b, int m, double a,
                               double aa)
{
    auto* v = reinterpret_cast<Lanes*> (delays);
    Lanes previousOld = v[1];
    v[1] = aa * u + a * v[1];
    Lanes previousNew = v[1];
    // Two sums, so that the even and the odd delays do not wait on each other.
    Lanes sum = {}, sumOdd = {};
    const double a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    int k = 2;
    for (; k + 3 <= m; k += 4)
    {
        const Lanes old0 = v[k], old1 = v[k + 1], old2 = v[k + 2], old3 = v[k + 3];
        const Lanes c0 = previousOld + a * old0;
        const Lanes c1 = old0 + a * old1;
        const Lanes c2 = old1 + a * old2;
        const Lanes c3 = old2 + a * old3;
        // Partial recursions without the carried-in delay, which enters once per delay below.
        const Lanes d1 = c1 - a * c0;
        const Lanes d2 = c2 - a * d1;
        const Lanes d3 = c3 - a * d2;
        const Lanes new0 = c0 - a * previousNew;
        const Lanes new1 = d1 + a2 * previousNew;
        const Lanes new2 = d2 - a3 * previousNew;
        const Lanes new3 = d3 + a4 * previousNew;
        v[k] = new0;
        v[k + 1] = new1;
        v[k + 2] = new2;
        v[k + 3] = new3;
        sum += new0 * b[k];
        sumOdd += new1 * b[k + 1];
        sum += new2 * b[k + 2];
        sumOdd += new3 * b[k + 3];
        previousOld = old3;
        previousNew = new3;
    }
    for (; k + 1 <= m; k += 2)
    {
        const Lanes old0 = v[k];
        const Lanes old1 = v[k + 1];
        const Lanes c0 = previousOld + a * old0;
        const Lanes c1 = old0 + a * old1;
        const Lanes new0 = c0 - a * previousNew;
        const Lanes new1 = (c1 - a * c0) + a2 * previousNew;
        v[k] = new0;
        v[k + 1] = new1;
        sum += new0 * b[k];
        sumOdd += new1 * b[k + 1];
        previousOld = old1;
        previousNew = new1;
    }
    if (k <= m)
    {
        const Lanes old0 = v[k];
        const Lanes new0 = (previousOld + a * old0) - a * previousNew;
        v[k] = new0;
        sum += new0 * b[k];
    }
    return sum + sumOdd;
}

MLSA_INLINE double secondStage (double x, const double* b, int m, double a, double aa, MlsaBlock& block)
{
    auto* pt = block.secondTaps;
    // Built from registers: a wide load of freshly stored taps would stall.
    const Lanes u = { pt[0], pt[1], pt[2], pt[3], pt[4], 0.0, 0.0, 0.0 };
    static_assert (S == 5);
    const Lanes y = firSections (block.fir.data(), u, b, m, a, aa);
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

// One hop: each sample is filtered with the current coefficients, which then move on by one
// increment. Returns false when an output is not finite.
PARLUNE_WIDE_CLONES
bool filterHop (const double* input, double* output, int period, double* __restrict current,
                const double* __restrict increment, int m, double alpha, MlsaBlock& block)
{
    bool finite = true;
    const auto aa = 1.0 - alpha * alpha;
    // The coefficient arrays are padded with zeros to whole vectors.
    const int blocks = (m + MlsaBlock::laneCount) / MlsaBlock::laneCount;
    auto* b = reinterpret_cast<Lanes*> (current);
    const auto* step = reinterpret_cast<const Lanes*> (increment);
    for (int n = 0; n < period; ++n)
    {
        auto y = firstStage (input[n], m >= 1 ? current[1] : 0.0, alpha, aa, block);
        output[n] = secondStage (y, current, m, alpha, aa, block);
        finite = finite && std::isfinite (output[n]);
        for (int i = 0; i < blocks; ++i)
            b[i] += step[i];
    }
    return finite;
}
} // namespace

std::size_t MlsaBlock::paddedCoefficients (int order) { return sz ((order + laneCount) / laneCount * laneCount); }

void mc_to_b (const double* c, double* b, int m, double alpha)
{
    b[m] = c[m];
    for (int i = m - 1; i >= 0; --i)
        b[i] = c[i] - alpha * b[i + 1];
}

MlsaBlock::MlsaBlock (int filterOrder, int hop)
    : order (filterOrder)
    , period (hop)
    , current (paddedCoefficients (filterOrder))
    , next (paddedCoefficients (filterOrder))
    , increment (paddedCoefficients (filterOrder))
    , fir (sz ((filterOrder + 2) * laneCount))
    , exponentFft (fft_size_for (8 * (std::max (filterOrder, 1) + 1)))
    , exponentTaps (sz (exponentFft.size()), 0.0)
    , exponentRe (sz (exponentFft.size() / 2 + 1))
    , exponentIm (sz (exponentFft.size() / 2 + 1))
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

double mlsa_keep_stable (const double* c, double* b, int m, double alpha, MlsaBlock& block)
{
    // In the warped delay, alpha + z~^-1 times z~^-(m-1) sums to F2 = alpha b2 z~^-1 plus
    // c[k] z~^-k for k >= 2 (as b[k] + alpha b[k+1] = c[k]): a polynomial, whose modulus on a
    // uniform grid of warped frequency is one real transform. |F1| is largest at z = 1.
    const double first = m >= 1 ? std::fabs (b[1]) * (1.0 + std::fabs (alpha)) : 0.0;
    double bound = 0.0;
    if (m >= 2)
    {
        bound = std::fabs (alpha * b[2]);
        for (int k = 2; k <= m; ++k)
            bound += std::fabs (c[k]);
    }
    if (first + bound <= MlsaBlock::exponentLimit)
        return 1.0;

    double second = 0.0;
    if (m >= 2)
    {
        auto& taps = block.exponentTaps;
        taps[1] = alpha * b[2];
        std::copy (c + 2, c + m + 1, taps.begin() + 2);
        std::fill (taps.begin() + m + 1, taps.end(), 0.0);
        block.exponentFft.forward (taps.data(), block.exponentRe.data(), block.exponentIm.data());
        for (std::size_t k = 0; k < block.exponentRe.size(); ++k)
            second = std::max (second,
                               block.exponentRe[k] * block.exponentRe[k] + block.exponentIm[k] * block.exponentIm[k]);
        second = std::sqrt (second);
    }
    const double reach = first + second;
    if (! (reach > MlsaBlock::exponentLimit))
        return 1.0;
    // Both exponents are linear in the coefficients.
    const double scale = MlsaBlock::exponentLimit / reach;
    for (int i = 0; i <= m; ++i)
        b[i] *= scale;
    return scale;
}

int mlsa_filter_signal (const double* input, const double* c, int m, double alpha, MlsaBlock& block, double* output)
{
    m = std::min (m, block.order); // the block holds no more coefficients
    auto* current = block.current.data();
    if (block.firstCall < 0.0)
    {
        block.firstCall = 1.0;
        mc_to_b (c, current, m, alpha);
        mlsa_keep_stable (c, current, m, alpha, block);
        return 0;
    }
    auto* next = block.next.data();
    auto* increment = block.increment.data();
    mc_to_b (c, next, m, alpha);
    mlsa_keep_stable (c, next, m, alpha, block);
    // Both ends lie within the limit, and the exponent is linear in the coefficients, so every
    // step between them does too.
    for (int i = 0; i <= m; ++i)
        increment[i] = (next[i] - current[i]) * block.interpolationPeriod / block.period;

    const bool finite = filterHop (input, output, block.period, current, increment, m, alpha, block);
    std::copy (next, next + m + 1, current);

    double inputPeak = 1.0, outputPeak = 0.0;
    for (int n = 0; n < block.period; ++n)
    {
        inputPeak = std::max (inputPeak, std::fabs (input[n]));
        outputPeak = std::max (outputPeak, std::fabs (output[n]));
    }
    if (! finite || outputPeak > runawayGain * inputPeak)
    {
        std::fill (output, output + block.period, 0.0);
        block.resetDelays();
    }
    return block.period;
}
