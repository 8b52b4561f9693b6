#pragma once
// What the engine hands its converter: the speaker's speech after the engine's own pitch shifter,
// so the models are trained on the spectra they will meet.

#include <vector>

namespace voicegen
{
// The speech through the pitch shifter as the engine builds and runs it at this rate (the ratio
// taken in single precision, the engine's frame length and pitch-detector range); unchanged for
// a ratio the engine treats as 1.
std::vector<float> throughPitchShifter (const std::vector<float>& speech, int sampleRate, double pitch);
} // namespace voicegen
