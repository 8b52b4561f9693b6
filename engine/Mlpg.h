#pragma once
// Low-delay maximum-likelihood parameter generation in its recursive (Kalman) form: each step
// takes one frame's means and precisions and returns the smoothed static estimate of the frame
// L steps earlier than the newest one the delta window has seen.

#include <vector>

struct MLPG_STATE
{
    // Precisions at or below this magnitude count as zero (infinite variance) and vice versa.
    static constexpr double huge = 1e38;

    MLPG_STATE (int dimensions, int delay);

    int dims;                   // D: static dimensions; means and precisions have 2 D values
    int delay;                  // L
    std::vector<double> window; // delta coefficients, offsets left1 ... right1
    int left1 = 0, right1 = 0;
    int left = 0, right = 0; // over the static and the delta window
    int t = 0;
    int slots = 0;
    int mask = 0;
    // Per slot: received means and precisions (2 D each) and the current estimate (D).
    std::vector<double> mean, precision, estimate;
    // Covariance bands P[k][slot][d], k = -2 L ... 2 L.
    std::vector<double> bands;
    std::vector<double> gainRows, covarianceRows; // K and G, rows -L ... right
    std::vector<double> work;                     // one row of D values

    double* P (int k, int slot)
    {
        return bands.data() + (static_cast<std::size_t> (k + 2 * delay) * slots + (slot & mask)) * dims;
    }
    double* R (int slot) { return estimate.data() + static_cast<std::size_t> (slot & mask) * dims; }
    double* mu (int slot) { return mean.data() + static_cast<std::size_t> (slot & mask) * 2 * dims; }
    double* q (int slot) { return precision.data() + static_cast<std::size_t> (slot & mask) * 2 * dims; }
    double* G (int l) { return covarianceRows.data() + static_cast<std::size_t> (l + delay) * dims; }
    double* K (int l) { return gainRows.data() + static_cast<std::size_t> (l + delay) * dims; }
};

// 1 / v, with +-1e38 for magnitudes up to 1e-19 and 0 from 1e19 on.
double safe_inverse (double v);

// Takes the delta window from a wrapped "dyn.win" buffer and sizes the state for it. Refuses
// (with a message) an empty window, one wider than 2 L + 1 coefficients and non-finite values.
int mlpg_read_windows (MLPG_STATE& state, const unsigned char* buffer);

// One step: mu and q hold 2 D values each; out receives the D delayed static values.
void mlpg_step (MLPG_STATE& state, const double* mu, const double* q, double* out);
