#pragma once
// Gaussian samples from a Box-Muller transform over a small linear congruential generator.
// Each converter owns its own state, seeded 1, so the noise it adds is the same in every run and
// independent of any other converter.

#include <cstdint>

struct GaussRandomState
{
    std::int32_t seed = 1;
};

double gauss_random (GaussRandomState& state, double scale);
