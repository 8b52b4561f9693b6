#pragma once
// The character's spectral envelope for one frame of what the converter sees: the frame's smooth
// envelope scaled in frequency and tilted. The change is worked out on the frequency axis, where
// it can be limited: it fades out towards the top of the band the training speech fills (above
// it the speech holds nothing to scale, and real speech there must not meet a boost learnt from
// silence) and towards 11 kHz, no frequency is lifted or lowered by more than a speaking
// voice's own range, and the band of a lowered voice's first harmonics is not cut.

#include <vector>

namespace voicegen
{
struct CharacterShape;
struct TrainingFrames;

class CharacterEnvelope
{
public:
    // For frames analysed as source describes them (order, all-pass constant, rate, pitch, band).
    CharacterEnvelope (const TrainingFrames& source, const CharacterShape& shape);

    // The character's c1 ... cD for the frame's c1 ... cD.
    void target (const double* c, double* out) const;

    // The part of every frame's change that is the tilt alone (c1 ... cD).
    const std::vector<double>& tiltChange() const { return tiltCepstrum; }

private:
    int D, K;
    bool identity;
    double largestLift, largestCut;      // natural log amplitude
    std::vector<double> sourceCosines;   // grid points x K: the frame's smooth envelope there
    std::vector<double> scaledCosines;   // grid points x K: and where the character reads it
    std::vector<double> fitCosines;      // D x grid points: back to a cepstrum
    std::vector<double> tilt, weight;    // per grid point, natural log amplitude and 0 ... 1
    std::vector<double> smoothing;       // per order: the source's envelope part
    std::vector<double> changeSmoothing; // per order: the change's
    std::vector<double> tiltCepstrum;
    int keptBandEnd = 0; // grid points below this are cut no deeper than it
};
} // namespace voicegen
