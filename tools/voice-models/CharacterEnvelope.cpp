#include "tools/voice-models/CharacterEnvelope.h"

#include "tools/voice-models/VoiceModel.h"

#include <algorithm>
#include <cmath>

namespace voicegen
{
namespace
{
// Points on the warped axis where the envelopes are compared; the cosines of the orders in use
// are orthogonal over them.
constexpr int gridPoints = 128;

// A mel-cepstrum c0 ... cD stands for the log envelope sum c_m cos (m w) on the warped frequency
// axis w. Frequencies on the two axes, for the all-pass constant a.
double toWarped (double linear, double a)
{
    return linear + 2.0 * std::atan (a * std::sin (linear) / (1.0 - a * std::cos (linear)));
}
double toLinear (double warped, double a) { return toWarped (warped, -a); }

// The tilt turns around 1 kHz and stays flat outside 100 Hz ... 10 kHz. A brighter tilt for a
// lowered voice rises from the pivot up and leaves the band below it as it is: cutting the first
// harmonics of a low voice against its upper, less periodic ones costs a pitch tracker about a
// tenth of the voiced frames.
constexpr double tiltPivotHz = 1000.0, tiltLowestHz = 100.0, tiltHighestHz = 10000.0;
// A lowered voice's first harmonics, up to this times the pitch ratio (about the fifth of a
// 100 Hz voice lowered), carry its periodicity for a pitch tracker: the change cuts them no
// deeper than it cuts there (a scale that raises the formants reads them from under the first
// formant and would cut them).
constexpr double keptBandHzPerRatio = 500.0;
// The largest lift and cut of one frequency, in dB. A scale that raises the formants reads the
// envelope further down, where speech is louder by about 12 dB an octave, so its lifts may be
// larger by that much; one that lowers them, its cuts.
constexpr double liftDb = 24.0, cutDb = 36.0, speechSlopeDbPerOctave = 12.0;
double fromDb (double db) { return db * std::log (10.0) / 20.0; }
// The change fades out between these shares of the top of the band it works in: the band the
// training speech fills, and no higher than where a voice's character ends (above that, sounds
// pass as they come, whatever they are).
constexpr double fadeFrom = 0.75, fadeTo = 0.95;
constexpr double characterTopHz = 11000.0;
} // namespace

CharacterEnvelope::CharacterEnvelope (const TrainingFrames& source, const CharacterShape& shape)
    : D (source.order)
    , K (envelopeOrder (source))
    , identity (shape.formantScale == 1.0 && shape.tilt == 0.0)
    , largestLift (fromDb (liftDb + speechSlopeDbPerOctave * std::max (0.0, std::log2 (shape.formantScale))))
    , largestCut (fromDb (cutDb + speechSlopeDbPerOctave * std::max (0.0, -std::log2 (shape.formantScale))))
{
    const double a = source.alpha, nyquist = source.sampleRate / 2.0;
    const double top = std::min ({ nyquist, source.bandTopHz, characterTopHz });
    const bool lowered = shape.pitch < 1.0, brighterLowered = lowered && shape.tilt > 0.0;
    sourceCosines.resize (size_t (gridPoints * K));
    scaledCosines.resize (sourceCosines.size());
    fitCosines.resize (size_t (D * gridPoints));
    for (int p = 0; p < gridPoints; ++p)
    {
        const double at = M_PI * (p + 0.5) / gridPoints;
        const double hz = toLinear (at, a) / M_PI * nyquist;
        const double from = toWarped (std::min (M_PI, hz / shape.formantScale / nyquist * M_PI), a);
        for (int m = 1; m <= K; ++m)
        {
            sourceCosines[size_t (p * K + m - 1)] = std::cos (m * at);
            scaledCosines[size_t (p * K + m - 1)] = std::cos (m * from);
        }
        for (int m = 1; m <= D; ++m)
            fitCosines[size_t ((m - 1) * gridPoints + p)] = 2.0 / gridPoints * std::cos (m * at);

        const double tiltHz = std::clamp (hz, brighterLowered ? tiltPivotHz : tiltLowestHz, tiltHighestHz);
        tilt.push_back (shape.tilt * std::log2 (tiltHz / tiltPivotHz) * std::log (10.0) / 20.0);
        if (lowered && hz < keptBandHzPerRatio * shape.pitch)
            keptBandEnd = p + 1;
        const double fade = std::clamp ((hz / top - fadeFrom) / (fadeTo - fadeFrom), 0.0, 1.0);
        weight.push_back (0.5 + 0.5 * std::cos (M_PI * fade));
    }
    // The source's envelope is its cepstrum up to K; the change of a scaled envelope reaches
    // further when the scale sharpens it, so it is kept up to twice that.
    for (int m = 1; m <= D; ++m)
    {
        smoothing.push_back (envelopeTaper (m, K));
        changeSmoothing.push_back (envelopeTaper (m, std::min (D, 2 * K)));
    }
    tiltCepstrum.assign (size_t (D), 0.0);
    if (! identity)
        for (int m = 0; m < D; ++m)
        {
            double v = 0.0;
            for (int p = 0; p < gridPoints; ++p)
                v += fitCosines[size_t (m * gridPoints + p)] * weight[size_t (p)] * tilt[size_t (p)];
            tiltCepstrum[size_t (m)] = v * changeSmoothing[size_t (m)];
        }
}

void CharacterEnvelope::target (const double* c, double* out) const
{
    std::copy (c, c + D, out);
    if (identity)
        return;
    std::vector<double> envelope (static_cast<size_t> (K)), change (static_cast<size_t> (gridPoints));
    for (int m = 0; m < K; ++m)
        envelope[size_t (m)] = c[m] * smoothing[size_t (m)];
    for (int p = 0; p < gridPoints; ++p)
    {
        const double* here = sourceCosines.data() + size_t (p * K);
        const double* there = scaledCosines.data() + size_t (p * K);
        double own = 0.0, scaled = 0.0;
        for (int m = 0; m < K; ++m)
        {
            own += envelope[size_t (m)] * here[m];
            scaled += envelope[size_t (m)] * there[m];
        }
        // The tilt is the character's own shaping and stands apart from the limit on the scaling.
        change[size_t (p)] = weight[size_t (p)]
                             * (std::clamp (scaled - own, -largestCut, largestLift) + tilt[size_t (p)]);
    }
    for (int p = 0; p < keptBandEnd && keptBandEnd < gridPoints; ++p)
        change[size_t (p)] = std::max (change[size_t (p)], change[size_t (keptBandEnd)]);
    for (int m = 0; m < D; ++m)
    {
        const double* fit = fitCosines.data() + size_t (m * gridPoints);
        double v = 0.0;
        for (int p = 0; p < gridPoints; ++p)
            v += fit[p] * change[size_t (p)];
        out[m] += v * changeSmoothing[size_t (m)];
    }
}
} // namespace voicegen
