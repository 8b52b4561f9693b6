#pragma once
// K-means clustering with a fixed seed, so the same frames always give the same clusters.

#include <cstdint>
#include <vector>

namespace voicegen
{
struct Clustering
{
    int clusters = 0;
    int dimensions = 0;
    std::vector<double> centres; // clusters x dimensions
    std::vector<int> labels;     // one per point
};

// points: count x dimensions, row by row; weights: one per point, above 0 (all 1 when empty).
// Seeding is k-means++ from the given seed; empty clusters take the point farthest from its
// centre. Needs at least as many points as clusters.
Clustering kMeans (const std::vector<double>& points, int dimensions, int clusters, std::uint64_t seed,
                   const std::vector<double>& weights = {}, int maxIterations = 30);
} // namespace voicegen
