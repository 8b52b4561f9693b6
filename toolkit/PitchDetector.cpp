#include "toolkit/PitchDetector.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvik
{
namespace
{
struct MatchTable
{
    std::array<std::int8_t, 65536> entries;

    MatchTable()
    {
        for (int i = 0; i < 65536; ++i)
        {
            int score = 0;
            for (int field = 0; field < 8; ++field)
            {
                int bits = (i >> (2 * field)) & 3;
                score += bits == 0 ? 1 : bits == 2 ? -1 : 0;
            }
            entries[(size_t) i] = (std::int8_t) score;
        }
    }
};
} // namespace

const std::int8_t* PitchDetector::matchTable()
{
    static const MatchTable table; // thread-safe one-time initialisation
    return table.entries.data();
}

PitchDetector::PitchDetector (double sampleRate, double lowestF0, double highestF0)
{
    if (! (sampleRate > 0 && lowestF0 > 0 && highestF0 > lowestF0))
        return;
    double longest = sampleRate / lowestF0;
    if (! (longest < 1 << 24))
        return;
    shortestLag = (int) (sampleRate / highestF0);
    longestLag = (int) longest;
    valid = longestLag >= 16 && shortestLag >= 1 && shortestLag < longestLag;
    if (valid)
        words.assign ((size_t) (2 * longestLag), 0);
    matchTable();
}

int PitchDetector::detect (const double* x, int direction)
{
    const int P = longestLag;
    if (! valid)
        return P;

    const int N = 2 * P;
    const double* start = direction >= 1 ? x : x - P;
    const int ref = direction >= 1 ? 0 : P;
    const int dir = direction >= 1 ? 1 : -1;

    double energy = 0;
    for (int i = 0; i < N; ++i)
        energy += start[i] * start[i];
    const double clip = 0.5 * std::sqrt (energy / N);

    auto code = [clip] (double s) -> unsigned { return s > clip ? 1u : s < -clip ? 3u : 0u; };

    unsigned word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 2) | code (start[i]);
    words[0] = (std::uint16_t) word;
    for (int k = 8; k < N; ++k)
    {
        word = ((word << 2) | code (start[k])) & 0xffffu;
        words[(size_t) (k - 7)] = (std::uint16_t) word;
    }

    const std::int8_t* table = matchTable();
    const int H = P / 8;
    double best = 0;
    int period = P;
    for (int G = shortestLag; G < P; G += lagStep)
    {
        const std::uint16_t* a = words.data() + ref;
        const std::uint16_t* b = words.data() + ref + dir * G;
        int sum = 0;
        // Every eighth word, so the P / 8 words compared cover P samples side by side. Taken
        // one after another they would cover only P / 8 + 7 samples, and wherever the clipped
        // code is flat over so short a stretch (a sawtooth's ramp) many lags tie at a perfect
        // score and the latest wins: a lag that is no period, and a splice glitch every cycle.
        for (int j = 0; j < H; ++j)
            sum += table[a[8 * j] ^ b[8 * j]];
        double score = (double) sum / (8.0 * H);
        if (score >= best)
        {
            best = score;
            period = G;
        }
    }
    return period;
}

int PitchDetector::refine (const double* x, int direction, int lag) const
{
    const int P = longestLag;
    if (! valid)
        return lag;
    // x[0 .. P) against the same length one lag later (direction >= 1) or earlier, as detect()
    // compares them.
    const double* a = x;
    const int dir = direction >= 1 ? 1 : -1;
    int best = lag;
    double bestScore = -2.0;
    for (int G = std::max (shortestLag, lag - lagStep - 1); G <= std::min (P - 1, lag + lagStep + 1); ++G)
    {
        const double* b = a + dir * G;
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (int i = 0; i < P; ++i)
        {
            ab += a[i] * b[i];
            aa += a[i] * a[i];
            bb += b[i] * b[i];
        }
        const double score = aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
        if (score > bestScore)
        {
            bestScore = score;
            best = G;
        }
    }
    return best;
}
} // namespace orvik
