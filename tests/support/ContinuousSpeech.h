#pragma once
// The test speech as one continuous voice: its pauses left out, its peak at -6 dBFS. A voice that
// never pauses has steps of its own around every moment, so a step at a change of voice stands
// out against them wherever the change falls.

#include "tests/support/MonoWav.h"
#include "tests/support/SpeechFixtures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace testsupport
{

inline std::vector<float> continuousSpeech (double rate)
{
    const auto samples = readMono16 (speechFixture ("low", 44100));
    double peak = 0.0;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));
    if (peak <= 0.0)
        return {};

    // Stretches of 10 ms windows no quieter than 30 dB below the peak, each cut at upward zero
    // crossings at both ends, so that the voice joins without a step of its own.
    const auto window = (size_t) (0.01 * rate);
    const auto loud = [&] (size_t start)
    {
        double energy = 0.0;
        for (size_t i = start; i < start + window; ++i)
            energy += samples[i] * samples[i];
        return std::sqrt (energy / (double) window) >= 0.03 * peak;
    };
    const auto upwardCrossing = [&] (size_t from)
    {
        while (from + 1 < samples.size() && ! (samples[from] <= 0.0 && samples[from + 1] > 0.0))
            ++from;
        return from + 1;
    };
    std::vector<float> voice;
    for (size_t start = 0; start + window <= samples.size();)
    {
        if (! loud (start))
        {
            start += window;
            continue;
        }
        auto end = start;
        while (end + window <= samples.size() && loud (end))
            end += window;
        const auto from = upwardCrossing (start), to = upwardCrossing (end);
        for (size_t i = from; i < to && i < samples.size(); ++i)
            voice.push_back ((float) (0.5 * samples[i] / peak));
        start = std::max (end, to);
    }
    return voice;
}

} // namespace testsupport
