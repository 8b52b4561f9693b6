#pragma once
// Training of the three mixture maps and the post-filter of one voice model.
//
// The source frames of a narrator are clustered; each cluster is one mixture. The character's
// voice is the narrator's spectral envelope warped by an all-pass frequency warping (its higher
// coefficients tapered), so every cluster's target is the warped cepstrum of its centre. ".gmm"
// models source and target jointly (used to pick the mixture, with one source variance shared
// by all mixtures), ".intragmm" maps the source onto itself (the source estimate) and ".diffgmm"
// gives each mixture's target-minus-source difference, which the synthesis filter applies to the
// input.

#include "tools/voice-models/KMeans.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace voicegen
{
// Source features of one narrator: for each kept frame the static mel-cepstrum c1 ... cD, its
// backward difference (what the converter computes) and its centred delta (what the delta
// window generates).
struct SourceFrames
{
    int order = 0;
    std::vector<double> statics;  // frames x D
    std::vector<double> backward; // frames x D: (c[t] - c[t-1]) / 2
    std::vector<double> centred;  // frames x D: (c[t+1] - c[t-1]) / 2

    size_t count() const { return order > 0 ? statics.size() / size_t (order) : 0; }

    // Appends the speech frames of one recording's mel-cepstra (c0 ... cD per hop); frames whose
    // level is below minRms (per-frame RMS given in frameRms) are left out.
    void append (const std::vector<std::vector<double>>& mcep, const std::vector<double>& frameRms, double minRms);
};

struct CharacterShape
{
    double warp = 0.0;    // all-pass constant of the formant warping; above 0 moves formants up
    double gvBoost = 1.0; // 1 = identity post-filter; above 1 widens the target variance
};

struct ModelFiles
{
    std::vector<double> gmm, intraGmm, diffGmm, gvpf;
};

// The delta window shared by every package: a centred three-point difference.
std::vector<double> deltaWindow();

// Clusters the source statics into the given number of mixtures (fixed seed).
Clustering clusterSource (const SourceFrames& source, int mixtures, std::uint64_t seed);

ModelFiles buildModel (const SourceFrames& source, const Clustering& clusters, const CharacterShape& shape);

// Little-endian float64 bytes, the on-disk form of every model file.
std::string toBytes (const std::vector<double>& values);
} // namespace voicegen
