/*
 * Runs speech through the engine's pitch shifter frame by frame, built with the engine's frame
 * length, single-precision ratio and pitch-detector range, so training sees the spectra the
 * converter gets. Only whole frames are processed: a tail shorter than one frame stays zero, so
 * the output is as long as the input.
 */
#include "tools/voice-models/EngineInput.h"

#include "engine/EngineRates.h"
#include "engine/Larynth_private.h"
#include "toolkit/PitchShifter.h"

#include <cmath>
#include <stdexcept>

namespace voicegen
{
std::vector<float> throughPitchShifter (const std::vector<float>& speech, int sampleRate, double pitch)
{
    const float ratio = float (pitch);
    // Compared after the cast to float, so a pitch that rounds to within the tolerance of 1
    // returns the speech untouched.
    if (std::abs (ratio - 1.0) <= Larynth_private::unityPitchTolerance)
        return speech;
    // One frame is the engine's hop in samples, sampleRate × hopMs / 1000 rounded to the nearest
    // integer.
    const int frame = int (std::lround (sampleRate * engine_rates::hopMs / 1000.0));
    orvik::PitchShifter shifter (sampleRate, ratio, frame, Larynth_private::detectorLowestF0,
                                 Larynth_private::detectorHighestF0);
    if (! shifter.isValid())
        throw std::invalid_argument ("the engine's pitch shifter refuses the ratio");
    std::vector<float> out (speech.size(), 0.0f);
    std::vector<double> buffer (size_t (frame), 0.0);
    for (size_t start = 0; start + size_t (frame) <= speech.size(); start += size_t (frame))
    {
        for (int i = 0; i < frame; ++i)
            buffer[size_t (i)] = speech[start + size_t (i)];
        // Shifts in place in the double buffer, which holds the float samples widened.
        shifter.processFrame (buffer.data(), buffer.data(), frame);
        for (int i = 0; i < frame; ++i)
            out[start + size_t (i)] = float (buffer[size_t (i)]);
    }
    return out;
}
} // namespace voicegen
