#pragma once
// Mel-cepstral analysis of whole recordings through the engine's own per-frame analysis, so the
// trained mixtures sit where the engine's features will fall at run time.

#include <memory>
#include <vector>

class FEAT_CLASS;

namespace voicegen
{
struct AnalysisSetup
{
    int sampleRate = 44100;
    double frameMs = 20.0;
    int fftLength = 1024;
    int order = 60;
    double alpha = 0.5;
    int mlpgDelay = 5;

    // The engine's own settings at 16000, 44100 or 48000 Hz; other rates are refused.
    static AnalysisSetup forRate (int sampleRate);
};

class MelAnalysis
{
public:
    explicit MelAnalysis (const AnalysisSetup& setup);
    ~MelAnalysis();

    int order() const;
    int frameLength() const;
    int hop() const;
    double alpha() const;

    // One mel-cepstrum (c0 ... cD) per hop, frames starting at 0, hop, 2 hop, ... while a whole
    // frame fits; frameRms receives each frame's RMS level.
    std::vector<std::vector<double>> analyse (const std::vector<float>& samples, std::vector<double>& frameRms);

private:
    std::unique_ptr<FEAT_CLASS> feat;
};
} // namespace voicegen
