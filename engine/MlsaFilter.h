#pragma once
// Mel log spectrum approximation (MLSA) filter with the fifth-order Pade approximation and no
// gain term, filtering one hop at a time with coefficients interpolated per sample from the
// previous frame's to the current frame's.

#include "engine/AlignedBuffer.h"

#include <vector>

// b[m] = c[m]; b[i] = c[i] - alpha b[i + 1].
void mc_to_b (const double* c, double* b, int m, double alpha);

// Filter state of one converter: coefficients and delays, carried from hop to hop.
struct MlsaBlock
{
    static constexpr int padeOrder = 5;
    static constexpr int sections = padeOrder;
    static constexpr int laneCount = 8; // sections side by side, padded
    // Pade coefficients of order 5 for the exponential.
    static constexpr double pade[padeOrder + 1] = {
        1.0, 0.4999391, 0.1107098, 0.01369984, 0.0009564853, 0.00003041721
    };

    MlsaBlock (int order, int period);

    // Clears the delays (coefficients stay).
    void resetDelays();

    int order;
    int period;
    int interpolationPeriod = 1;
    double firstCall = -1.0;
    // Coefficients b[0 ... order], padded with zeros to whole vectors.
    static std::size_t paddedCoefficients (int order);
    AlignedBuffer current, next, increment;
    double firstStage[padeOrder + 1] = {}; // d1
    double firstTaps[padeOrder + 1] = {};  // pt1
    AlignedBuffer fir;                     // the sections' all-pass chains, laneCount values per delay
    double secondTaps[padeOrder + 1] = {}; // pt2
};

// One sample through both stages with coefficients b (order m).
double mlsa_filter_sample (double x, const double* b, int m, double alpha, MlsaBlock& block);

// Filters block.period samples of input into output with cepstrum c (order m); returns the count
// written: 0 on the first call, which only takes the coefficients. A hop that comes out
// non-finite is replaced by silence and the delays start again from zero.
int mlsa_filter_signal (const double* input, const double* c, int m, double alpha, MlsaBlock& block, double* output);
