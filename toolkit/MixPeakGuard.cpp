#include "toolkit/MixPeakGuard.h"

#include <algorithm>
#include <cmath>

namespace orvik
{
namespace
{
constexpr float headroom = 1.0f - MixPeakGuard::knee;

// True when every sample is finite and at or below the knee.
bool calm (float* const* channels, int numChannels, int numSamples)
{
    int over = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* s = channels[c];
        for (int i = 0; i < numSamples; ++i)
            over += ! (std::fabs (s[i]) <= MixPeakGuard::knee); // NaN compares false
    }
    return over == 0;
}
} // namespace

MixPeakGuard::MixPeakGuard (double sampleRate) { setSampleRate (sampleRate); }

void MixPeakGuard::setSampleRate (double sampleRate)
{
    release = sampleRate > 0.0 ? (float) std::exp (-1.0 / (releaseSeconds * sampleRate)) : 0.0f;
}

void MixPeakGuard::reset() { envelope = 0.0f; }

float MixPeakGuard::bend (float peak)
{
    if (peak <= knee)
        return peak;
    return knee + headroom * std::tanh ((peak - knee) / headroom);
}

float MixPeakGuard::getGain() const { return envelope > knee ? bend (envelope) / envelope : 1.0f; }

void MixPeakGuard::process (float* const* channels, int numChannels, int numSamples)
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The usual block: nothing near full scale and no release running. The envelope's value
    // below the knee never changes a gain, so it can start again from nothing.
    if (envelope <= knee && calm (channels, numChannels, numSamples))
    {
        envelope = 0.0f;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            auto& x = channels[c][i];
            if (! std::isfinite (x))
                x = 0.0f;
            peak = std::max (peak, std::fabs (x));
        }

        envelope = std::max (peak, std::min (envelope * release, heldPeakLimit));
        if (envelope <= knee)
            continue;

        // |x| <= envelope, so |x| * bend (envelope) / envelope <= bend (envelope) < 1; the clamp
        // only catches the last bit of rounding.
        const float gain = bend (envelope) / envelope;
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = std::clamp (channels[c][i] * gain, -1.0f, 1.0f);
    }
}
} // namespace orvik
