#pragma once
// Runs a trained model through the engine's frame converter to measure how much it changes the
// level of speech, so the package volume can keep every character at the speaker's level.

#include "tools/voice-models/MelAnalysis.h"
#include "tools/voice-models/VoiceModel.h"

#include <vector>

namespace voicegen
{
// Output RMS of the converted speech (gain 1, full post-filter) over the RMS of the speaker's
// speech it came from, start-up skipped. converterInput is what the converter gets (the speech
// after the pitch shifter), speaker the speech before it, as long.
double measureLevelGain (const ModelFiles& model, const AnalysisSetup& setup, const std::vector<float>& converterInput,
                         const std::vector<float>& speaker);
} // namespace voicegen
