#include "engine/OnsetFade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

OnsetFade::OnsetFade (double sampleRate)
    : length (std::max (1, (int) std::lround (fadeSeconds * sampleRate)))
{
}

void OnsetFade::process (double* samples, int count)
{
    for (int i = 0; i < count && position < length; ++i)
    {
        // The chain may still give zeros after the silence (the limiter holds the converter's faint
        // noise for silent input at zero); the fade starts with the first sound.
        if (position == 0 && samples[i] == 0.0)
            continue;
        samples[i] *= 0.5 - 0.5 * std::cos (std::numbers::pi * position / length);
        ++position;
    }
}

void OnsetFade::drop()
{
    if (position == 0)
        position = length;
}
