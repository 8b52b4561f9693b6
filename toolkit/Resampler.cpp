/*
 * Turns the ratio into a 32.32 fixed-point step; each output interpolates the two history samples
 * around the phase's integer part, where history holds two carried samples and then this call's
 * input.
 */
#include "toolkit/Resampler.h"

#include <algorithm>

namespace orvik
{
namespace
{
constexpr double fixedOne = 4294967296.0;
}

Resampler::Resampler (double ratio, int maxProcSamples)
    : step ((std::int64_t) (fixedOne / (1.0 / ratio)))
    , phase ((std::int64_t) 1 << 32)
    , history ((size_t) (8 * std::max (1, maxProcSamples) + halfWidth), 0.0)
{
}

int Resampler::inputNeeded (int count) const
{
    if (count <= 0)
        return 0;
    return (int) ((phase + (std::int64_t) (count - 1) * step) >> 32);
}

bool Resampler::process (double* out, const double* in, int count)
{
    if (count <= 0)
        return true;
    const int need = inputNeeded (count);
    if (need < 0 || need > getMaxInput())
        return false;

    std::copy (in, in + need, history.begin() + 2);
    for (int i = 0; i < count; ++i)
    {
        const std::int64_t k = phase >> 32;
        const double f = (double) phase / fixedOne - (double) k;
        out[i] = (1.0 - f) * history[(size_t) k] + f * history[(size_t) k + 1];
        phase += step;
    }
    // Rebases the phase for the next call: ratio 1.5 and four outputs from phase 1 end at 7 with
    // need 5, leaving 2, the next call's first new sample.
    phase -= (std::int64_t) need << 32;
    history[0] = history[(size_t) need];
    history[1] = history[(size_t) need + 1];
    return true;
}
} // namespace orvik
