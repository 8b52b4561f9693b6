#include "tools/voice-models/KMeans.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace voicegen
{
namespace
{
struct SeedSequence
{
    std::uint64_t state;
    explicit SeedSequence (std::uint64_t seed)
        : state (seed)
    {
    }
    // splitmix64: portable, so the clusters do not depend on the standard library.
    double uniform()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return double (z >> 11) * (1.0 / 9007199254740992.0);
    }
};

double distance2 (const double* a, const double* b, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double d = a[i] - b[i];
        s += d * d;
    }
    return s;
}

// The squared distance, or some value at least bound once the partial sum reaches it.
double distance2Below (const double* a, const double* b, int n, double bound)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double d = a[i] - b[i];
        s += d * d;
        if (s > bound)
            return s;
    }
    return s;
}
} // namespace

Clustering kMeans (const std::vector<double>& points, int dim, int k, std::uint64_t seed,
                   const std::vector<double>& weights, int maxIterations)
{
    const size_t n = points.size() / size_t (dim);
    if (k < 1 || n < size_t (k))
        throw std::invalid_argument ("fewer points than clusters");
    if (! weights.empty() && weights.size() != n)
        throw std::invalid_argument ("one weight per point");
    auto weight = [&] (size_t i) { return weights.empty() ? 1.0 : weights[i]; };

    Clustering c;
    c.clusters = k;
    c.dimensions = dim;
    c.centres.assign (size_t (k * dim), 0.0);
    c.labels.assign (n, 0);
    auto point = [&] (size_t i) { return points.data() + i * size_t (dim); };
    auto centre = [&] (int j) { return c.centres.data() + size_t (j) * size_t (dim); };

    // k-means++ seeding.
    SeedSequence rng (seed);
    std::vector<double> nearest (n, std::numeric_limits<double>::max());
    size_t first = std::min (n - 1, size_t (rng.uniform() * double (n)));
    std::copy (point (first), point (first) + dim, centre (0));
    for (int j = 1; j < k; ++j)
    {
        double total = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            nearest[i] = std::min (nearest[i], distance2Below (point (i), centre (j - 1), dim, nearest[i]));
            total += weight (i) * nearest[i];
        }
        double target = rng.uniform() * total;
        size_t pick = n - 1;
        for (size_t i = 0; i < n; ++i)
        {
            target -= weight (i) * nearest[i];
            if (target <= 0.0 && nearest[i] > 0.0)
            {
                pick = i;
                break;
            }
        }
        std::copy (point (pick), point (pick) + dim, centre (j));
    }

    // Bounds on each point's distance to its own centre (upper) and to every other (lower),
    // carried from one iteration to the next by how far the centres moved: a point whose own
    // centre is surely still the nearest is not searched again. Searched points get exact
    // distances, so the clusters are those of a full search.
    std::vector<double> upper (n, std::numeric_limits<double>::infinity()), lower (n, 0.0);
    constexpr double margin = 1e-9; // rounding in the bounds never decides a near tie
    std::vector<double> sums (size_t (k * dim)), previous (c.centres.size()), shift (static_cast<size_t> (k));
    std::vector<double> counts (static_cast<size_t> (k));
    std::vector<double> own (n);
    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        bool changed = iteration == 0;
        for (size_t i = 0; i < n; ++i)
        {
            if (upper[i] * (1.0 + margin) < lower[i])
                continue;
            // The own centre first; any other is left as soon as its partial sum shows it is
            // neither of the two nearest.
            int best = c.labels[i];
            double bestD = distance2 (point (i), centre (best), dim);
            double secondD = std::numeric_limits<double>::max();
            for (int j = 0; j < k; ++j)
            {
                if (j == best)
                    continue;
                const double d = distance2Below (point (i), centre (j), dim, secondD);
                if (d < bestD || (d == bestD && j < best))
                {
                    secondD = bestD;
                    bestD = d;
                    best = j;
                }
                else if (d < secondD)
                {
                    secondD = d;
                }
            }
            upper[i] = std::sqrt (bestD);
            lower[i] = std::sqrt (secondD);
            if (c.labels[i] != best)
            {
                c.labels[i] = best;
                changed = true;
            }
        }
        if (! changed)
            break;

        std::fill (sums.begin(), sums.end(), 0.0);
        std::fill (counts.begin(), counts.end(), 0.0);
        for (size_t i = 0; i < n; ++i)
        {
            const int j = c.labels[i];
            const double w = weight (i);
            counts[size_t (j)] += w;
            for (int d = 0; d < dim; ++d)
                sums[size_t (j * dim + d)] += w * point (i)[d];
        }
        previous = c.centres;
        bool ownKnown = false;
        for (int j = 0; j < k; ++j)
        {
            if (counts[size_t (j)] == 0.0)
            {
                // An empty cluster restarts at the worst-served point.
                if (! ownKnown)
                    for (size_t i = 0; i < n; ++i)
                        own[i] = distance2 (point (i), previous.data() + size_t (c.labels[i] * dim), dim);
                ownKnown = true;
                size_t worst = 0;
                for (size_t i = 1; i < n; ++i)
                    if (own[i] > own[worst])
                        worst = i;
                own[worst] = 0.0;
                std::copy (point (worst), point (worst) + dim, centre (j));
                c.labels[worst] = j;
                upper[worst] = 0.0;
                lower[worst] = 0.0; // searched again
                continue;
            }
            for (int d = 0; d < dim; ++d)
                centre (j)[d] = sums[size_t (j * dim + d)] / counts[size_t (j)];
        }
        double largestShift = 0.0;
        for (int j = 0; j < k; ++j)
        {
            shift[size_t (j)] = std::sqrt (distance2 (previous.data() + size_t (j * dim), centre (j), dim));
            largestShift = std::max (largestShift, shift[size_t (j)]);
        }
        for (size_t i = 0; i < n; ++i)
        {
            upper[i] += shift[size_t (c.labels[i])];
            lower[i] -= largestShift;
        }
    }
    return c;
}
} // namespace voicegen
