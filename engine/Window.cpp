/*
 * Builds the unit-energy Blackman analysis window and the Hamming-windowed sinc low-pass taps; the
 * two functions share no state.
 */
#include "engine/Window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void blackman_window (double* w, int n)
{
    if (n < 2)
        return;
    constexpr double a0 = 0.42, a1 = 0.5, a2 = 0.08;
    double energy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        auto phase = 2.0 * std::numbers::pi * i / (n - 1);
        w[i] = a0 - a1 * std::cos (phase) + a2 * std::cos (2.0 * phase);
        energy += w[i] * w[i];
    }
    // Dividing by the root of the summed squares leaves the squares of the window summing to 1.
    auto norm = std::sqrt (energy);
    for (int i = 0; i < n; ++i)
        w[i] /= norm;
}

DVEC* sinc_lowpass (int n, double cutoff)
{
    cutoff = std::clamp (cutoff, 0.0, 1.0);
    auto* h = dvec_alloc (n + 1);
    for (int j = 0; j <= n; ++j)
    {
        // Centres the taps on n / 2: for n = 4, x runs from -2 to 2, and tap 2 at x = 0 takes
        // cutoff, the limit of the sinc there.
        auto x = j - n / 2.0;
        auto s = x == 0.0 ? cutoff : std::sin (cutoff * std::numbers::pi * x) / (std::numbers::pi * x);
        // With n = 0 the single tap gets weight 1 instead of dividing by zero.
        auto hamming = n == 0 ? 1.0 : 0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * j / n);
        h->data[j] = hamming * s;
    }
    return h;
}
