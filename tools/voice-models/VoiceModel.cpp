#include "tools/voice-models/VoiceModel.h"

#include "tools/voice-models/MelAnalysis.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace voicegen
{
void SourceFrames::append (const std::vector<std::vector<double>>& mcep, const std::vector<double>& frameRms,
                           double minRms)
{
    const int D = order;
    for (size_t t = 1; t + 1 < mcep.size(); ++t)
    {
        if (frameRms[t] < minRms)
            continue;
        for (int d = 0; d <= D; ++d)
            if (! std::isfinite (mcep[t - 1][size_t (d)]) || ! std::isfinite (mcep[t][size_t (d)])
                || ! std::isfinite (mcep[t + 1][size_t (d)]))
                throw std::runtime_error ("the mel-cepstral analysis gave a value that is not finite");
        for (int d = 1; d <= D; ++d)
        {
            statics.push_back (mcep[t][size_t (d)]);
            backward.push_back (0.5 * (mcep[t][size_t (d)] - mcep[t - 1][size_t (d)]));
            centred.push_back (0.5 * (mcep[t + 1][size_t (d)] - mcep[t - 1][size_t (d)]));
        }
    }
}

std::vector<double> deltaWindow() { return { -0.5, 0.0, 0.5 }; }

Clustering clusterSource (const SourceFrames& source, int mixtures, std::uint64_t seed)
{
    return kMeans (source.statics, source.order, mixtures, seed);
}

namespace
{
// Mixture statistics are pulled towards the global ones by this many pseudo-frames, so a small
// cluster still gets a usable covariance.
constexpr double shrinkFrames = 4.0;
// Smallest conditional variance, as a share of the target variance.
constexpr double conditionalFloor = 0.05;
constexpr double absoluteFloor = 1e-8;

struct JointStats
{
    // Per mixture (index M = global): count and per-dimension sums over 2D dimensions.
    int M = 0, dims = 0;
    std::vector<double> n, sx, sxx, sy, syy, sxy;

    JointStats (int mixtures, int dimensions)
        : M (mixtures)
        , dims (dimensions)
    {
        const size_t size = size_t ((M + 1) * dims);
        n.assign (size_t (M + 1), 0.0);
        sx.assign (size, 0.0);
        sxx.assign (size, 0.0);
        sy.assign (size, 0.0);
        syy.assign (size, 0.0);
        sxy.assign (size, 0.0);
    }

    void add (int m, const double* x, const double* y)
    {
        for (int j : { m, M })
        {
            n[size_t (j)] += 1.0;
            for (int i = 0; i < dims; ++i)
            {
                const size_t k = size_t (j * dims + i);
                sx[k] += x[i];
                sxx[k] += x[i] * x[i];
                sy[k] += y[i];
                syy[k] += y[i] * y[i];
                sxy[k] += x[i] * y[i];
            }
        }
    }

    // Writes the model file: weights, source means, target means, source variances, cross
    // covariances, target variances.
    // regression: keep the per-dimension regression of target on source (else the target is the
    // mixture mean alone). tiedSource: every mixture gets the pooled within-mixture source
    // variance, so choosing a mixture is choosing the nearest centre, as the clustering did.
    std::vector<double> toModel (bool regression, bool tiedSource) const
    {
        std::vector<double> out;
        const double total = n[size_t (M)];
        std::vector<double> mx (size_t (M * dims)), my (mx.size()), vxx (mx.size()), vyx (mx.size()), vyy (mx.size());

        auto moments = [&] (int j, int i, double& ax, double& ay, double& cxx, double& cyx, double& cyy)
        {
            const size_t k = size_t (j * dims + i);
            const double c = std::max (n[size_t (j)], 1.0);
            ax = sx[k] / c;
            ay = sy[k] / c;
            cxx = std::max (0.0, sxx[k] / c - ax * ax);
            cyy = std::max (0.0, syy[k] / c - ay * ay);
            cyx = sxy[k] / c - ax * ay;
        };

        std::vector<double> pooled (static_cast<size_t> (dims), 0.0);
        for (int m = 0; m < M; ++m)
            for (int i = 0; i < dims; ++i)
            {
                double ax, ay, cxx, cyx, cyy;
                moments (m, i, ax, ay, cxx, cyx, cyy);
                pooled[size_t (i)] += n[size_t (m)] * cxx / total;
            }

        for (int m = 0; m < M; ++m)
        {
            out.push_back (n[size_t (m)] / total);
            for (int i = 0; i < dims; ++i)
            {
                double gx, gy, gxx, gyx, gyy, ax, ay, cxx, cyx, cyy;
                moments (M, i, gx, gy, gxx, gyx, gyy);
                moments (m, i, ax, ay, cxx, cyx, cyy);
                const double w = n[size_t (m)];
                cxx = (w * cxx + shrinkFrames * gxx) / (w + shrinkFrames);
                cyx = (w * cyx + shrinkFrames * gyx) / (w + shrinkFrames);
                cyy = (w * cyy + shrinkFrames * gyy) / (w + shrinkFrames);
                if (tiedSource)
                    cxx = pooled[size_t (i)];
                cxx = std::max (cxx, std::max (1e-3 * gxx, absoluteFloor));
                if (! regression)
                    cyx = 0.0;
                const double explained = cyx * cyx / cxx;
                if (cyy - explained < conditionalFloor * cyy + absoluteFloor)
                    cyy = explained + conditionalFloor * cyy + absoluteFloor;
                const size_t k = size_t (m * dims + i);
                mx[k] = ax;
                my[k] = ay;
                vxx[k] = cxx;
                vyx[k] = cyx;
                vyy[k] = cyy;
            }
        }
        for (auto* block : { &mx, &my, &vxx, &vyx, &vyy })
            out.insert (out.end(), block->begin(), block->end());
        return out;
    }
};

// The warping is linear in c1 ... cD (c0 only feeds the output c0), so it is one D x D matrix.
std::vector<double> warpMatrix (int D, double a)
{
    std::vector<double> matrix (size_t (D * D)), unit (size_t (D + 1)), column (size_t (D + 1));
    for (int j = 0; j < D; ++j)
    {
        std::fill (unit.begin(), unit.end(), 0.0);
        unit[size_t (j + 1)] = 1.0;
        warpCepstrum (unit.data(), D, column.data(), D, a);
        for (int i = 0; i < D; ++i)
            matrix[size_t (i * D + j)] = column[size_t (i + 1)];
    }
    return matrix;
}

// The character's envelope: the source plus the warping's difference, with the higher
// coefficients of that difference tapered off. They carry the harmonic ripple of the source
// rather than its formants, and leaving them out keeps the synthesis filter smooth.
std::vector<double> targetMatrix (int D, double a)
{
    std::vector<double> matrix = warpMatrix (D, a);
    const int flat = (2 * D) / 5;
    for (int i = 0; i < D; ++i)
    {
        const int order = i + 1;
        const double lifter = order <= flat ? 1.0 : 0.5 + 0.5 * std::cos (M_PI * (order - flat) / (D + 1 - flat));
        for (int j = 0; j < D; ++j)
        {
            const double identity = i == j ? 1.0 : 0.0;
            double& v = matrix[size_t (i * D + j)];
            v = identity + lifter * (v - identity);
        }
    }
    return matrix;
}

void multiply (const std::vector<double>& matrix, const double* in, int D, double* out)
{
    for (int i = 0; i < D; ++i)
    {
        const double* row = matrix.data() + size_t (i * D);
        double s = 0.0;
        for (int j = 0; j < D; ++j)
            s += row[j] * in[j];
        out[i] = s;
    }
}
} // namespace

ModelFiles buildModel (const SourceFrames& source, const Clustering& clusters, const CharacterShape& shape)
{
    const int D = source.order;
    const int M = clusters.clusters;
    const size_t N = source.count();
    if (N == 0 || clusters.labels.size() != N)
        throw std::invalid_argument ("clusters do not match the frames");

    JointStats joint (M, 2 * D), intra (M, 2 * D), diff (M, 2 * D);
    std::vector<double> x (size_t (2 * D)), y (size_t (2 * D)), z (size_t (2 * D));
    const std::vector<double> warp = targetMatrix (D, shape.warp);
    std::vector<double> targetMean (size_t (D), 0.0);

    for (size_t i = 0; i < N; ++i)
    {
        const double* s = source.statics.data() + i * size_t (D);
        const double* b = source.backward.data() + i * size_t (D);
        const double* cd = source.centred.data() + i * size_t (D);
        std::copy (s, s + D, x.begin());
        std::copy (b, b + D, x.begin() + D);

        // The warping is linear, so the delta of the warped track is the warped delta.
        multiply (warp, s, D, y.data());
        multiply (warp, cd, D, y.data() + D);
        for (int d = 0; d < D; ++d)
            targetMean[size_t (d)] += y[size_t (d)] / double (N);

        const int m = clusters.labels[i];
        joint.add (m, x.data(), y.data());

        std::copy (s, s + D, z.begin());
        std::copy (cd, cd + D, z.begin() + D);
        intra.add (m, x.data(), z.data());

        for (int d = 0; d < 2 * D; ++d)
            z[size_t (d)] = y[size_t (d)] - z[size_t (d)];
        diff.add (m, x.data(), z.data());
    }

    ModelFiles files;
    // The joint model only chooses the mixture; the intra map follows the source, and the
    // difference map gives its mixture's warped-centre difference.
    files.gmm = joint.toModel (true, true);
    files.intraGmm = intra.toModel (true, false);
    files.diffGmm = diff.toModel (false, false);
    for (const auto* values : { &files.gmm, &files.intraGmm, &files.diffGmm })
        for (double v : *values)
            if (! std::isfinite (v))
                throw std::runtime_error ("a trained model value is not finite");

    // Post-filter rows: scale, then bias that keeps the target mean where it is.
    files.gvpf.assign (size_t (2 * D), 0.0);
    for (int d = 0; d < D; ++d)
    {
        files.gvpf[size_t (d)] = shape.gvBoost;
        files.gvpf[size_t (D + d)] = (1.0 - shape.gvBoost) * targetMean[size_t (d)];
    }
    return files;
}

std::string toBytes (const std::vector<double>& values)
{
    std::string out (values.size() * 8, '\0');
    for (size_t i = 0; i < values.size(); ++i)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b)
            out[i * 8 + size_t (b)] = char ((bits >> (8 * b)) & 0xff);
    }
    return out;
}
} // namespace voicegen
