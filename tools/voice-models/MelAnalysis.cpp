/*
 * Wraps the engine's per-frame mel-cepstral analysis. forRate copies the engine's settings for a
 * rate, the constructor builds the analyser from them, and analyse slides it over a whole
 * recording. The accessors answer from the analyser's own fields, not from the setup.
 */
#include "tools/voice-models/MelAnalysis.h"

#include "engine/EngineRates.h"
#include "engine/FeatClass.h"

#include <cmath>
#include <stdexcept>

namespace voicegen
{
AnalysisSetup AnalysisSetup::forRate (int sampleRate)
{
    const auto* p = engine_rates::find (sampleRate);
    // Rates missing from the engine's table throw instead of falling back to defaults.
    if (p == nullptr)
        throw std::invalid_argument ("unsupported sample rate");
    AnalysisSetup s;
    s.sampleRate = sampleRate;
    s.frameMs = p->frameMs;
    s.fftLength = p->fftLength;
    s.order = p->order;
    s.alpha = p->alpha;
    s.mlpgDelay = p->mlpgDelay;
    return s;
}

MelAnalysis::MelAnalysis (const AnalysisSetup& s)
    : feat (std::make_unique<FEAT_CLASS> (double (s.sampleRate), s.frameMs, 5.0, s.fftLength, s.order, s.alpha))
{
}

MelAnalysis::~MelAnalysis() = default;

int MelAnalysis::order() const { return feat->order; }
int MelAnalysis::frameLength() const { return feat->framel; }
int MelAnalysis::hop() const { return feat->shiftl; }
double MelAnalysis::alpha() const { return double (feat->alpha); }

std::vector<std::vector<double>> MelAnalysis::analyse (const std::vector<float>& samples, std::vector<double>& frameRms)
{
    const size_t framel = size_t (feat->framel), hop = size_t (feat->shiftl);
    std::vector<std::vector<double>> out;
    std::vector<double> frame (framel);
    frameRms.clear();
    // Frames overlap when the frame is longer than the hop. A recording shorter than one frame
    // gives no cepstra and an empty frameRms.
    for (size_t start = 0; start + framel <= samples.size(); start += hop)
    {
        double energy = 0.0;
        for (size_t i = 0; i < framel; ++i)
        {
            frame[i] = samples[start + i];
            energy += frame[i] * frame[i];
        }
        // The RMS is taken from the raw samples before analysis, one value per cepstrum.
        frameRms.push_back (std::sqrt (energy / double (framel)));
        // Holds order + 1 coefficients, c0 to cD; analyze fills them in place.
        out.emplace_back (size_t (feat->order + 1));
        feat->analyze (frame.data(), out.back().data());
    }
    return out;
}
} // namespace voicegen
