#pragma once
// Training of the three mixture maps and the post-filter of one voice model.
//
// The source frames are what the converter sees: a narrator's speech after the engine's pitch
// shifter, analysed as the engine analyses. They are clustered; each cluster is one mixture. The
// character's voice is each frame's spectral envelope scaled in frequency (the higher
// coefficients of the change tapered) and tilted, so every frame has its own target. ".gmm"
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
class CharacterEnvelope;

// The frames one model is trained on: for each kept frame of what the converter sees, the static
// mel-cepstrum c1 ... cD, its backward difference (what the converter computes) and its centred
// delta (what the delta window generates), and the character's c1 ... cD for it with their
// centred delta.
struct TrainingFrames
{
    int order = 0;
    double alpha = 0.0; // all-pass constant of the analysis
    int sampleRate = 0;
    double typicalF0 = 100.0;     // Hz, of the speech the frames come from
    double bandTopHz = 0.0;       // the top of the band that speech fills
    std::vector<double> statics;  // frames x D
    std::vector<double> backward; // frames x D: (c[t] - c[t-1]) / 2
    std::vector<double> centred;  // frames x D: (c[t+1] - c[t-1]) / 2
    std::vector<double> targetStatics, targetCentred;
    std::vector<int> voice; // per frame, the recording (one voice each) it came from
    int recordings = 0;
    // Per recording, how much its frames count in the clusters and the maps (1 when appended).
    // The recordings of full weight are the model's own range; the others only help it hold on
    // speakers it was not made for.
    std::vector<double> recordingWeight;
    std::vector<double> tiltChange; // the part of every frame's change that is the tilt alone

    size_t count() const { return order > 0 ? statics.size() / size_t (order) : 0; }
    double weightOf (size_t frame) const { return recordingWeight[size_t (voice[frame])]; }

    // Appends the speech frames of one recording (one voice) of mel-cepstra (c0 ... cD per hop)
    // with the character's envelope for each; frames whose level is below minRms (per-frame RMS
    // given in frameRms) are left out.
    void append (const std::vector<std::vector<double>>& mcep, const std::vector<double>& frameRms, double minRms,
                 const CharacterEnvelope& character);
};

// The coefficients that carry the envelope: the mixtures are told apart, and the filter follows
// the character, only up to this order. Harmonics f0 apart make a ripple whose order is at least
// fs / f0 times (1 - alpha) / (1 + alpha) (where the mel axis stretches most, at low
// frequencies); half of that stays clear of it.
int envelopeOrder (const TrainingFrames& frames);

// 1 up to half the envelope order K, then a half cosine down to 0 just above K.
double envelopeTaper (int order, int K);

struct CharacterShape
{
    double formantScale = 1.0; // frequency scale of the envelope the converter applies; above 1 up
    double tilt = 0.0;         // dB per octave added, above 0 brighter
    double pitch = 1.0;        // the pitch ratio the engine applies before the converter
};

struct ModelFiles
{
    std::vector<double> gmm, intraGmm, diffGmm, gvpf;
};

// The delta window shared by every package: a centred three-point difference.
std::vector<double> deltaWindow();

// Clusters the frames (by their envelope part) into the given number of mixtures (fixed seed).
Clustering clusterSource (const TrainingFrames& frames, int mixtures, std::uint64_t seed);

// gvBoost: 1 = identity post-filter; above 1 widens the target variance.
ModelFiles buildModel (const TrainingFrames& frames, const Clustering& clusters, double gvBoost);

// Little-endian float64 bytes, the on-disk form of every model file.
std::string toBytes (const std::vector<double>& values);
} // namespace voicegen
