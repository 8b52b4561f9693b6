#include "tools/voice-models/VoiceModel.h"

#include "tools/voice-models/CharacterEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace voicegen
{
void TrainingFrames::append (const std::vector<std::vector<double>>& mcep, const std::vector<double>& frameRms,
                             double minRms, const CharacterEnvelope& character)
{
    const int D = order;
    const int recording = recordings++;
    recordingWeight.push_back (1.0);
    std::vector<std::vector<double>> target (mcep.size());
    auto targetOf = [&] (size_t t) -> const std::vector<double>&
    {
        if (target[t].empty())
        {
            target[t].resize (size_t (D));
            character.target (mcep[t].data() + 1, target[t].data());
        }
        return target[t];
    };
    for (size_t t = 1; t + 1 < mcep.size(); ++t)
    {
        if (frameRms[t] < minRms)
            continue;
        for (int d = 0; d <= D; ++d)
            if (! std::isfinite (mcep[t - 1][size_t (d)]) || ! std::isfinite (mcep[t][size_t (d)])
                || ! std::isfinite (mcep[t + 1][size_t (d)]))
                throw std::runtime_error ("the mel-cepstral analysis gave a value that is not finite");
        const auto &before = targetOf (t - 1), &now = targetOf (t), &after = targetOf (t + 1);
        voice.push_back (recording);
        for (int d = 1; d <= D; ++d)
        {
            statics.push_back (mcep[t][size_t (d)]);
            backward.push_back (0.5 * (mcep[t][size_t (d)] - mcep[t - 1][size_t (d)]));
            centred.push_back (0.5 * (mcep[t + 1][size_t (d)] - mcep[t - 1][size_t (d)]));
            targetStatics.push_back (now[size_t (d - 1)]);
            targetCentred.push_back (0.5 * (after[size_t (d - 1)] - before[size_t (d - 1)]));
        }
    }
}

std::vector<double> deltaWindow() { return { -0.5, 0.0, 0.5 }; }

int envelopeOrder (const TrainingFrames& frames)
{
    const double a = frames.alpha;
    const double ripple = frames.sampleRate / frames.typicalF0 * (1.0 - a) / (1.0 + a);
    return std::clamp (int (0.5 * ripple), 12, frames.order);
}

double envelopeTaper (int order, int K)
{
    const int flat = K / 2, gone = K + 1;
    if (order <= flat)
        return 1.0;
    return order >= gone ? 0.0 : 0.5 + 0.5 * std::cos (M_PI * (order - flat) / (gone - flat));
}

Clustering clusterSource (const TrainingFrames& source, int mixtures, std::uint64_t seed)
{
    const int D = source.order, K = envelopeOrder (source);
    std::vector<double> points, weights;
    points.reserve (source.count() * size_t (K));
    weights.reserve (source.count());
    for (size_t i = 0; i < source.count(); ++i)
    {
        points.insert (points.end(), source.statics.begin() + std::ptrdiff_t (i * size_t (D)),
                       source.statics.begin() + std::ptrdiff_t (i * size_t (D) + size_t (K)));
        weights.push_back (source.weightOf (i));
    }
    return kMeans (points, K, mixtures, seed, weights);
}

namespace
{
// Mixture statistics are pulled towards the global ones by this many pseudo-frames, so a small
// cluster still gets a usable covariance.
constexpr double shrinkFrames = 4.0;
// Smallest conditional variance, as a share of the target variance.
constexpr double conditionalFloor = 0.05;
constexpr double absoluteFloor = 1e-8;
// A source variance that makes a dimension count for nothing when a mixture is chosen.
constexpr double ignoredVariance = 1e8;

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

    void add (int m, const double* x, const double* y, double w)
    {
        for (int j : { m, M })
        {
            n[size_t (j)] += w;
            for (int i = 0; i < dims; ++i)
            {
                const size_t k = size_t (j * dims + i);
                sx[k] += w * x[i];
                sxx[k] += w * x[i] * x[i];
                sy[k] += w * y[i];
                syy[k] += w * y[i] * y[i];
                sxy[k] += w * x[i] * y[i];
            }
        }
    }

    // Writes the model file: weights, source means, target means, source variances, cross
    // covariances, target variances.
    // regression: keep the per-dimension regression of target on source (else the target is the
    // mixture mean alone). chooseBy > 0: every mixture gets the pooled within-mixture source
    // variance, and every source dimension but the first chooseBy statics one so wide that it
    // does not count, so choosing a mixture is choosing the nearest centre, as the clustering did.
    // deltaVariance scales the target's delta variances: below 1 the trajectory the engine
    // generates follows its mean changes more smoothly from one mixture to the next.
    std::vector<double> toModel (bool regression, int chooseBy, double deltaVariance = 1.0) const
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
                if (chooseBy > 0)
                    cxx = i < chooseBy ? pooled[size_t (i)] : ignoredVariance;
                cxx = std::max (cxx, std::max (1e-3 * gxx, absoluteFloor));
                if (! regression)
                    cyx = 0.0;
                const double explained = cyx * cyx / cxx;
                if (cyy - explained < conditionalFloor * cyy + absoluteFloor)
                    cyy = explained + conditionalFloor * cyy + absoluteFloor;
                if (i >= dims / 2)
                    cyy *= deltaVariance;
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

} // namespace

namespace
{
double tilt (const TrainingFrames& frames, int d)
{
    return frames.tiltChange.empty() ? 0.0 : frames.tiltChange[size_t (d)];
}

// How much of its change a model delivers to a voice it never heard: each voice in turn is left
// out of the mixtures' mean differences, and what they give its frames, averaged over the voice
// as its long-term envelope is, is set against what its frames ask for (the projection of the
// one on the other; 1 = all of it). Voices the training never met fall between the mixtures'
// centres the same way.
double reachOnUnheardVoices (const TrainingFrames& source, const Clustering& clusters)
{
    const int D = source.order, M = clusters.clusters, V = source.recordings;
    const size_t N = source.count();
    if (V < 2)
        return 1.0;
    // Per mixture and voice: frame count and summed static difference.
    std::vector<double> count (size_t (M * V), 0.0), sum (size_t (M * V * D), 0.0);
    // The scaling's part of a frame's change: the tilt is the same in every frame, so every
    // voice gets all of it.
    auto change = [&] (size_t i, int d)
    {
        return source.targetStatics[i * size_t (D) + size_t (d)] - source.statics[i * size_t (D) + size_t (d)]
               - tilt (source, d);
    };
    for (size_t i = 0; i < N; ++i)
    {
        const size_t mv = size_t (clusters.labels[i] * V + source.voice[i]);
        const double w = source.weightOf (i);
        count[mv] += w;
        for (int d = 0; d < D; ++d)
            sum[mv * size_t (D) + size_t (d)] += w * change (i, d);
    }
    std::vector<double> mixtureCount (size_t (M), 0.0), mixtureSum (size_t (M * D), 0.0);
    for (int m = 0; m < M; ++m)
        for (int v = 0; v < V; ++v)
        {
            mixtureCount[size_t (m)] += count[size_t (m * V + v)];
            for (int d = 0; d < D; ++d)
                mixtureSum[size_t (m * D + d)] += sum[size_t ((m * V + v) * D + d)];
        }
    // Averaged over each voice's frames, as a voice's long-term envelope is.
    std::vector<double> delivered (size_t (V * D), 0.0), asked (delivered.size(), 0.0);
    // Judged on the model's own range only: that is the range the design is for.
    for (size_t i = 0; i < N; ++i)
    {
        const int m = clusters.labels[i], v = source.voice[i];
        if (source.recordingWeight[size_t (v)] < 1.0)
            continue;
        const double others = mixtureCount[size_t (m)] - count[size_t (m * V + v)];
        if (others < 1.0)
            continue;
        for (int d = 0; d < D; ++d)
        {
            delivered[size_t (v * D + d)] += (mixtureSum[size_t (m * D + d)] - sum[size_t ((m * V + v) * D + d)])
                                             / others;
            asked[size_t (v * D + d)] += change (i, d);
        }
    }
    // Over the part of the envelope a long-term envelope at this pitch shows (up to half the
    // envelope order): finer detail is the voice's own in any case.
    const int K = envelopeOrder (source);
    double along = 0.0, length = 0.0;
    for (int v = 0; v < V; ++v)
        for (int d = 0; d < D; ++d)
        {
            const double w = envelopeTaper (d + 1, K / 2);
            const size_t k = size_t (v * D + d);
            along += w * delivered[k] * asked[k];
            length += w * asked[k] * asked[k];
        }
    return length > 0.0 ? along / length : 1.0;
}

// A model gives an unheard voice at most this much more than its frames' mean differences.
constexpr double largestStretch = 1.5;

// The difference map's delta variances against the frames' own: tighter, so that the filter
// glides between mixtures instead of stepping at the frame rate. Where the voices come out low,
// a step's sidebands fall between their dense harmonics and read as hoarseness, so the filter
// glides slower still; at a higher pitch so tight a glide lags the low-delay generation behind
// the envelope, and the formants measure too high.
constexpr double diffDeltaVariance = 0.3, lowVoiceDiffDeltaVariance = 0.03;
constexpr double lowVoiceHz = 160.0;
} // namespace

ModelFiles buildModel (const TrainingFrames& source, const Clustering& clusters, double gvBoost)
{
    const int D = source.order;
    const int M = clusters.clusters;
    const size_t N = source.count();
    if (N == 0 || clusters.labels.size() != N)
        throw std::invalid_argument ("clusters do not match the frames");

    JointStats joint (M, 2 * D), intra (M, 2 * D), diff (M, 2 * D);
    std::vector<double> x (size_t (2 * D)), y (size_t (2 * D)), z (size_t (2 * D));
    const int K = envelopeOrder (source);
    // The scaling part of the mixtures' differences is stretched so that a voice the model never
    // heard gets the whole change, not the share that reaches it.
    const double reach = reachOnUnheardVoices (source, clusters);
    const double stretch = std::clamp (1.0 / std::max (reach, 1e-3), 1.0, largestStretch);
    std::vector<double> targetMean (size_t (D), 0.0);
    double totalWeight = 0.0;

    for (size_t i = 0; i < N; ++i)
    {
        const double* s = source.statics.data() + i * size_t (D);
        const double* b = source.backward.data() + i * size_t (D);
        const double* cd = source.centred.data() + i * size_t (D);
        std::copy (s, s + D, x.begin());
        std::copy (b, b + D, x.begin() + D);

        std::copy_n (source.targetStatics.data() + i * size_t (D), D, y.begin());
        std::copy_n (source.targetCentred.data() + i * size_t (D), D, y.begin() + D);

        const int m = clusters.labels[i];
        const double w = source.weightOf (i);
        joint.add (m, x.data(), y.data(), w);

        std::copy (s, s + D, z.begin());
        std::copy (cd, cd + D, z.begin() + D);
        intra.add (m, x.data(), z.data(), w);

        for (int d = 0; d < 2 * D; ++d)
            z[size_t (d)] = stretch * (y[size_t (d)] - z[size_t (d)]);
        for (int d = 0; d < D; ++d)
            z[size_t (d)] += (1.0 - stretch) * tilt (source, d);
        diff.add (m, x.data(), z.data(), w);
        for (int d = 0; d < D; ++d)
            targetMean[size_t (d)] += w * (s[d] + z[size_t (d)]);
        totalWeight += w;
    }

    for (double& v : targetMean)
        v /= totalWeight;

    ModelFiles files;
    // The joint model only chooses the mixture; the intra map follows the source, and the
    // difference map gives its mixture's mean difference. A regression there would follow the
    // source beyond speech too: a tone, far from every mixture, would come out cancelled.
    files.gmm = joint.toModel (true, K);
    files.intraGmm = intra.toModel (true, 0);
    files.diffGmm
        = diff.toModel (false, 0, source.typicalF0 < lowVoiceHz ? lowVoiceDiffDeltaVariance : diffDeltaVariance);
    for (const auto* values : { &files.gmm, &files.intraGmm, &files.diffGmm })
        for (double v : *values)
            if (! std::isfinite (v))
                throw std::runtime_error ("a trained model value is not finite");

    // Post-filter rows: scale, then bias that keeps the target mean where it is.
    files.gvpf.assign (size_t (2 * D), 0.0);
    for (int d = 0; d < D; ++d)
    {
        const double boost = 1.0 + (gvBoost - 1.0) * envelopeTaper (d + 1, K);
        files.gvpf[size_t (d)] = boost;
        files.gvpf[size_t (D + d)] = (1.0 - boost) * targetMean[size_t (d)];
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
