/*
 * Runs each frame through the time stretcher into an intermediate buffer, then through the
 * resampler into the output. The constructor builds both stages only for accepted arguments, and
 * processFrame does nothing until then.
 */
#include "toolkit/PitchShifter.h"

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>

namespace orvik
{
PitchShifter::PitchShifter (double sampleRate, double pitchRatio, int maxSamples, double lowestF0, double highestF0)
    : ratio (pitchRatio)
    , maxProcSamples (maxSamples)
{
    if (maxSamples > maxProcSamplesLimit)
    {
        diag::print (diag::Stream::out, "maxProcSamples has to be less than 8192.\n");
        return;
    }
    if (maxSamples < 1 || ! std::isfinite (pitchRatio) || pitchRatio < lowestRatio || pitchRatio > highestRatio)
        return;

    // With ratio 2 the stretcher runs at speed 0.5, doubling the duration, and the resampler
    // consumes two intermediate samples per output sample, so the frame keeps its length.
    stretcher = std::make_unique<TimeStretcher> (sampleRate, 1.0 / pitchRatio, maxSamples, lowestF0, highestF0);
    resampler = std::make_unique<Resampler> (pitchRatio, maxSamples);
    intermediate.assign ((size_t) (2 * maxSamples), 0.0);
    valid = stretcher->isValid();
}

int PitchShifter::processFrame (const double* in, double* out, int n)
{
    if (! valid || n <= 0)
        return ok;
    n = std::min (n, maxProcSamples);

    int result = ok;
    const double* channels[] = { in };
    // The input goes into the stretcher's ring before out is written, which is what lets in and
    // out share one buffer.
    if (stretcher->input().write (channels, n) < n)
    {
        diag::post (diag::Stream::out, "buffer overrun\n");
        result |= overrun;
    }

    const int need = resampler->inputNeeded (n);
    const int wanted = std::min (need, (int) intermediate.size());
    const int got = stretcher->process (intermediate.data(), wanted);
    if (got < need)
    {
        diag::post (diag::Stream::out, "buffer underrun\n");
        result |= underrun;
    }
    // Whatever was not delivered keeps the previous frame's samples, as the buffer is reused.
    if (need <= (int) intermediate.size())
        resampler->process (out, intermediate.data(), n);
    return result;
}
} // namespace orvik
