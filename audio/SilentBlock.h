#pragma once

namespace ambrel
{

// Whether every sample is exactly zero. A NaN is not zero, so a block holding one counts as sound.
// Safe on the audio thread.
inline bool isAllZero (const float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}

} // namespace ambrel
