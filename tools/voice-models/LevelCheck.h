#pragma once
// Runs a trained model through the engine's frame converter to measure how much it changes the
// level of speech, so the package volume can keep every character at the speaker's level.

#include "tools/voice-models/MelAnalysis.h"
#include "tools/voice-models/VoiceModel.h"

#include <vector>

namespace voicegen
{
// Output RMS over input RMS of the converted speech (gain 1, full post-filter), start-up skipped.
double measureLevelGain (const ModelFiles& model, const AnalysisSetup& setup, const std::vector<float>& speech);
} // namespace voicegen
