#pragma once
// The converter's settings at each engine rate. The engine builds from this table, and the model
// generator and the benchmarks analyse with it, so trained features and run-time features agree.

#include "package/EngineRateList.h"

#include <cstddef>
#include <iterator>

namespace engine_rates
{
struct RateParameters
{
    int rate;
    double frameMs; // analysis frame
    int fftLength;
    int order;     // mel-cepstrum order
    int mlpgDelay; // parameter-generation look-ahead in frames
    double alpha;  // all-pass constant
};

inline constexpr double hopMs = 5.0;

inline constexpr RateParameters table[] = {
    { 16000, 25.0, 512, 24, 3, 0.42 },
    { 44100, 20.0, 1024, 60, 5, 0.5 },
    { 48000, 20.0, 1024, 65, 5, 0.5 },
};

// One row per engine rate, in the list's order.
static_assert (
    []
    {
        if (std::size (table) != std::size (rates))
            return false;
        for (std::size_t i = 0; i < std::size (rates); ++i)
            if (table[i].rate != rates[i])
                return false;
        return true;
    }(),
    "the settings table and the rate list disagree");

// The row for a rate the engine runs at, or null.
inline const RateParameters* find (double rate)
{
    for (const auto& p : table)
        if (p.rate == rate)
            return &p;
    return nullptr;
}
} // namespace engine_rates
