/*
 * Per sample, the newest input's need enters a sliding minimum over lookahead + 1 samples. The
 * held gain drops to that minimum at once and climbs back by releaseStep. The mean of the last
 * lookahead held gains scales the sample leaving the delay line. Energy before and after is summed
 * for getLoweredDb.
 */
#include "engine/PeakGuard.h"

#include <algorithm>
#include <cmath>

// At 48000 Hz, lookahead is 72 samples and releaseStep 1/2400. heldSum starts at lookahead to
// match held gains of 1, so the mean gain starts at 1.
PeakGuard::PeakGuard (double sampleRate)
    : lookahead (std::max (1, (int) std::lround (lookaheadSeconds * sampleRate)))
    , releaseStep (1.0 / std::max (1.0, releaseSeconds * sampleRate))
    , delayLine ((size_t) lookahead, 0.0)
    , minimaPosition ((size_t) lookahead + 1, 0)
    , minimaNeed ((size_t) lookahead + 1, 1.0)
    , held ((size_t) lookahead, 1.0)
    , heldSum (lookahead)
{
}

double PeakGuard::needed (double x) const
{
    const double magnitude = std::fabs (x);
    return magnitude > ceiling ? ceiling / magnitude : 1.0;
}

void PeakGuard::process (double* samples, int n)
{
    const int window = lookahead + 1;
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        const double need = needed (x);
        const long long position = count++;

        if (minimaCount > 0 && minimaPosition[(size_t) minimaStart] <= position - window)
        {
            minimaStart = (minimaStart + 1) % window;
            --minimaCount;
        }
        // An entry needing at least as much can never be the smallest again, so the front stays
        // the minimum. One expiry per sample keeps the count within window.
        while (minimaCount > 0 && minimaNeed[(size_t) ((minimaStart + minimaCount - 1) % window)] >= need)
            --minimaCount;
        const size_t back = (size_t) ((minimaStart + minimaCount) % window);
        minimaPosition[back] = position;
        minimaNeed[back] = need;
        ++minimaCount;
        const double smallest = minimaNeed[(size_t) minimaStart];

        lastHeld = std::min ({ smallest, lastHeld + releaseStep, 1.0 });
        heldSum += lastHeld - held[(size_t) heldPosition];
        held[(size_t) heldPosition] = lastHeld;
        if (++heldPosition == lookahead)
        {
            // Summed afresh once per round, so rounding never builds up.
            heldPosition = 0;
            heldSum = 0.0;
            for (double h : held)
                heldSum += h;
        }
        const double gain = std::min (1.0, heldSum / lookahead);

        const double delayed = delayLine[(size_t) delayPosition];
        delayLine[(size_t) delayPosition] = x;
        delayPosition = (delayPosition + 1) % lookahead;

        // The clamp only catches the last bit of rounding in the gain's mean.
        const double y = std::clamp (delayed * gain, -ceiling, ceiling);
        energyIn += delayed * delayed;
        energyOut += y * y;
        samples[i] = y;
    }
}

double PeakGuard::getLoweredDb() const
{
    // Energies of 2 in and 1 out give 3.01 dB; the floor keeps the ratio finite when the output is
    // all zero.
    return energyIn > 0.0 && energyOut < energyIn ? 10.0 * std::log10 (energyIn / std::max (energyOut, 1e-300)) : 0.0;
}
