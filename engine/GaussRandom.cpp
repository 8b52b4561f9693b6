/*
 * Each call steps the congruential generator twice and turns the two values into one Gaussian
 * sample by Box-Muller, keeping the second value as the next seed.
 */
#include "engine/GaussRandom.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr std::int32_t lcgMultiplier = 419;
constexpr std::int32_t lcgIncrement = 6173;
constexpr std::int32_t lcgModulus = 29282;
// Keeps the logarithm finite when the generator yields 0.
constexpr double logGuard = 1e-30;

// For a seed in 0 ... 29281 the product stays far below the int32 limit, so the next value is
// again in that range.
std::int32_t next (std::int32_t s) { return (s * lcgMultiplier + lcgIncrement) % lcgModulus; }
} // namespace

double gauss_random (GaussRandomState& state, double scale)
{
    auto a = next (state.seed);
    auto b = next (a);
    state.seed = b;
    return std::sqrt (-2.0 * std::log (a / static_cast<double> (lcgModulus) + logGuard))
           * std::cos (2.0 * std::numbers::pi * b / static_cast<double> (lcgModulus)) * scale;
}
