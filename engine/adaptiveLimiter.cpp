#include "engine/adaptiveLimiter.h"

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>

namespace
{
// Running sums updated by differences drift below zero once the signal falls silent; a
// negative (or poisoned) energy would make the gain NaN.
double clampEnergy (double e) { return e > 0 ? e : 0.0; }
} // namespace

adaptiveLimiter::adaptiveLimiter (int ratioLength)
    : gains (window)
    , referenceHistory (window)
    , inputHistory (window)
    , ratioHistory ((size_t) std::max (1, ratioLength), 0.0)
{
    reset();
}

void adaptiveLimiter::reset()
{
    std::fill (gains.begin(), gains.end(), 1.0);
    std::fill (referenceHistory.begin(), referenceHistory.end(), 0.0);
    std::fill (inputHistory.begin(), inputHistory.end(), 0.0);
    // The energies and the ratio history restart with the emptied windows and the zeroed sum.
    std::fill (ratioHistory.begin(), ratioHistory.end(), 0.0);
    referenceEnergy = 0;
    inputEnergy = 0;
    readIndex = window - lag;
    writeIndex = 0;
    ratioSum = 0;
    ratioIndex = 0;
    average = 0.001;
    threshold = window * thresholdPerSample;
}

void adaptiveLimiter::process (double* out, const double* reference, const double* in, int count)
{
    const int ratioLength = (int) ratioHistory.size();
    for (int i = 0; i < count; ++i)
    {
        const double x = in[i];
        const double y = reference[i];
        const size_t w = (size_t) writeIndex;
        inputEnergy = clampEnergy (inputEnergy + x * x - inputHistory[w] * inputHistory[w]);
        referenceEnergy = clampEnergy (referenceEnergy + y * y - referenceHistory[w] * referenceHistory[w]);
        inputHistory[w] = x;
        referenceHistory[w] = y;

        const double g = inputEnergy < silentEnergy ? 1.0 : std::sqrt (referenceEnergy / inputEnergy);
        gains[w] = g;

        if (referenceEnergy > threshold)
        {
            double& slot = ratioHistory[(size_t) ratioIndex];
            ratioSum += g - slot;
            slot = g;
            if (++ratioIndex == ratioLength)
            {
                orvik::diag::post (orvik::diag::Stream::out, "AdaptiveLimiter ratio average = %f\n",
                                   ratioSum / ratioLength);
                ratioIndex = 0;
            }
        }

        const double held = gains[(size_t) readIndex];
        // fmin keeps the bound when the gain is not a number.
        out[i] = std::fmin (held, 1.0) * inputHistory[(size_t) readIndex];

        if (++writeIndex == window)
            writeIndex = 0;
        if (++readIndex == window)
            readIndex = 0;
    }
    average = ratioSum / ratioLength;
}
