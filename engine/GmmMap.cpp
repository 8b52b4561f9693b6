/*
 * Loads a joint-density GMM from a wrapped model buffer and converts one frame at a time. gmm_load
 * checks the buffer and keeps two copies of the source statistics: one mixture-major, used for the
 * chosen mixture, and one dimension-major and padded, used to score every mixture in one pass.
 * selectMixture fills the shared scores buffer and picks the best mixture. convert then forms that
 * mixture's conditional mean and hands it, with its conditional precision, to the MLPG smoother.
 * Both calls need status() to be ok, since a failed load leaves the parameters and smoother unset.
 */
#include "engine/GmmMap.h"
#include "engine/VectorLanes.h"

#include "engine/ModelFileBuffer.h"
#include "toolkit/Diagnostics.h"

#include <cmath>

namespace
{
using orvik::diag::Stream;
// The floor both for the summed log variance and for the weight term of a mixture whose weight is
// not positive, so such a mixture scores far below every usable one.
constexpr double floorTerm = -1e38;
auto sz (int n) { return static_cast<std::size_t> (n); }

using Lanes = Lanes8;
// The number of doubles in one Lanes value; stride is rounded up to a multiple of it.
constexpr int laneCount = sizeof (Lanes) / sizeof (double);

// Scores of all mixtures at once, dimension by dimension: each mixture's sum keeps its order.
PARLUNE_WIDE_CLONES
void accumulateScores (const double* __restrict x, const double* __restrict means, const double* __restrict inverseVars,
                       int dims, int stride, double* __restrict sums)
{
    // sums must hold stride values; stride is a multiple of laneCount, so the blocks cover every
    // mixture and the zero padding.
    auto* out = reinterpret_cast<Lanes*> (sums);
    const int blocks = stride / laneCount;
    for (int m = 0; m < blocks; ++m)
        out[m] = Lanes {};
    for (int i = 0; i < dims; ++i)
    {
        const double xi = x[i];
        const auto* mu = reinterpret_cast<const Lanes*> (means + sz (i) * sz (stride));
        const auto* iv = reinterpret_cast<const Lanes*> (inverseVars + sz (i) * sz (stride));
        for (int m = 0; m < blocks; ++m)
        {
            // One source value against the means of one block of mixtures; padded mixtures have
            // inverse variance 0 and add nothing.
            const Lanes diff = xi - mu[m];
            // Each mixture's sum builds up (x_i - mu_i)^2 / var_i over the dimensions in their
            // index order.
            out[m] += diff * diff * iv[m];
        }
    }
}
} // namespace

std::unique_ptr<GMM_PARAMS> gmm_load (const unsigned char* buffer, int xDim, int yDim, int& error)
{
    error = modelFileOk;
    // Checked first, because the size, label and values below are read through the wrapper.
    if (! is_wrapped_model_buffer (buffer))
    {
        orvik::diag::print (Stream::err, "Error GMM parameter; %s\n", model_file_label (buffer));
        error = modelFileNotWrapped;
        return nullptr;
    }
    // The layout below uses xDim for both sides, so unequal sizes are refused.
    if (model_file_size (buffer) < 8 || xDim != yDim || xDim < 1)
    {
        orvik::diag::print (Stream::err, "Error GMM parameter; %s\n", model_file_label (buffer));
        error = modelFileEmpty;
        return nullptr;
    }
    const auto values = model_file_values (buffer);
    const long count = static_cast<long> (values.size());
    // Per mixture: one weight, then five blocks of xDim values (source mean, target mean, source
    // variance, cross covariance, target variance); xDim 48 gives 241.
    const long perMixture = 1 + 5L * xDim;
    const long mixtures = count / perMixture;
    // With xDim 48, 482 values give 2 mixtures, while 483 values also give 2 mixtures but 482 !=
    // 483, so the count is refused.
    if (count != mixtures * perMixture || mixtures < 1)
    {
        orvik::diag::print (Stream::err,
                            "Error get_paramvec [%ld], class [%ld], dimension X[%ld] Y[%ld], all diag covs\n", count,
                            mixtures, static_cast<long> (xDim), static_cast<long> (yDim));
        error = modelFileBadCount;
        return nullptr;
    }
    for (auto v : values)
        if (! std::isfinite (v))
        {
            orvik::diag::print (Stream::err, "Error GMM parameter not finite; %s\n", model_file_label (buffer));
            error = modelFileNotFinite;
            return nullptr;
        }

    const int M = static_cast<int> (mixtures);
    const auto X = sz (xDim);
    // All M weights come first, then each block holds M times X values, in the order of the
    // pointers below.
    const double* weights = values.data();
    const double* muX = weights + M;
    const double* muY = muX + sz (M) * X;
    const double* varX = muY + sz (M) * X;
    const double* covYX = varX + sz (M) * X;
    const double* varY = covYX + sz (M) * X;
    // Positive variances keep the logarithm and the reciprocals below finite.
    for (std::size_t i = 0; i < sz (M) * X; ++i)
        if (varX[i] <= 0.0 || varY[i] <= 0.0)
        {
            orvik::diag::print (Stream::err, "Error GMM variance not positive; %s\n", model_file_label (buffer));
            error = modelFileBadVariance;
            return nullptr;
        }

    auto p = std::make_unique<GMM_PARAMS>();
    p->mixtures = M;
    p->xDim = xDim;
    p->yDim = yDim;
    p->weightTerm.resize (sz (M));
    p->meanX.assign (muX, muX + sz (M) * X);
    p->meanY.assign (muY, muY + sz (M) * X);
    p->inverseVarX.resize (sz (M) * X);
    p->regression.resize (sz (M) * X);
    p->conditionalPrecision.resize (sz (M) * X);
    // Rounds M up to a whole number of lanes: with 8 lanes, 10 mixtures give a stride of 16.
    p->stride = (M + laneCount - 1) / laneCount * laneCount;
    // Zero-filled so the padded mixtures contribute 0 to every score.
    p->meanXByDim.assign (sz (p->stride) * X, 0.0);
    p->inverseVarXByDim.assign (sz (p->stride) * X, 0.0);
    for (int m = 0; m < M; ++m)
    {
        double logDet = 0.0;
        for (std::size_t i = 0; i < X; ++i)
        {
            auto at = sz (m) * X + i;
            // Sums ln var over the dimensions. The clamp holds the sum at the floor once it would
            // fall below it.
            logDet += std::log (varX[at]);
            if (logDet < floorTerm)
                logDet = floorTerm;
            p->inverseVarX[at] = 1.0 / varX[at];
            // Per-dimension slope of target on source: covariance over source variance.
            p->regression[at] = covYX[at] * p->inverseVarX[at];
            auto v = varY[at] - p->regression[at] * covYX[at];
            // Conditional variance var_y - cov^2 / var_x. When it is not positive, the precision
            // becomes MLPG_STATE::huge instead of a negative or infinite reciprocal.
            p->conditionalPrecision[at] = v > 0.0 ? 1.0 / v : MLPG_STATE::huge;
            p->meanXByDim[i * sz (p->stride) + sz (m)] = p->meanX[at];
            p->inverseVarXByDim[i * sz (p->stride) + sz (m)] = p->inverseVarX[at];
        }
        // ln w - 0.5 sum ln var. A weight that is not positive, or a sum held at the floor, gives
        // floorTerm.
        p->weightTerm[sz (m)] = (weights[m] > 0.0 && logDet > floorTerm) ? std::log (weights[m]) - 0.5 * logDet
                                                                         : floorTerm;
    }
    return p;
}

GMMMAP::GMMMAP (int mcepOrder, int delay, const unsigned char* gmmBuffer, const unsigned char* windowBuffer)
    : order (mcepOrder)
    , dims (2 * mcepOrder)
{
    // Source and target each have dims = 2 * order values.
    params = gmm_load (gmmBuffer, dims, dims, error);
    // On failure the smoother and buffers stay unset, so selectMixture and convert must not be
    // called.
    if (error != modelFileOk)
        return;
    mlpg = std::make_unique<MLPG_STATE> (order, delay);
    // error now reports the window read, since the GMM itself was already accepted.
    error = mlpg_read_windows (*mlpg, windowBuffer);
    // accumulateScores writes whole blocks, so scores holds stride values and not just M.
    scores.assign (sz (params->stride), 0.0);
    mean.resize (sz (dims));
    estimate.resize (sz (order));
}

GMMMAP::~GMMMAP() { orvik::diag::print (orvik::diag::Stream::err, "GMMMAP was destructed.\n"); }

int GMMMAP::selectMixture (const double* x)
{
    const int M = params->mixtures;
    accumulateScores (x, params->meanXByDim.data(), params->inverseVarXByDim.data(), dims, params->stride,
                      scores.data());
    int best = 0;
    // The m == 0 test takes the first score whatever its value; the strict > keeps the lowest
    // index among equal scores.
    double bestScore = 0.0;
    for (int m = 0; m < M; ++m)
    {
        // The log-likelihood without the 2 pi term, which is the same for every mixture and leaves
        // the choice unchanged.
        auto score = params->weightTerm[sz (m)] - 0.5 * scores[sz (m)];
        if (m == 0 || score > bestScore)
        {
            best = m;
            bestScore = score;
        }
    }
    return best;
}

void GMMMAP::convert (int m, const double* x, double* out)
{
    // Offset of mixture m in the mixture-major arrays; dims equals xDim here.
    const auto base = sz (m) * sz (dims);
    const double* muX = params->meanX.data() + base;
    const double* muY = params->meanY.data() + base;
    const double* a = params->regression.data() + base;
    for (int i = 0; i < dims; ++i)
        mean[sz (i)] = (x[i] - muX[i]) * a[i] + muY[i];
    // Smooths with mixture m's conditional precision; estimate receives order values.
    mlpg_step (*mlpg, mean.data(), params->conditionalPrecision.data() + base, estimate.data());
    for (int d = 0; d < order; ++d)
        out[1 + d] = estimate[sz (d)];
}
