#pragma once
// Mel log spectrum approximation (MLSA) filter with the fifth-order Pade approximation and no
// gain term, filtering one hop at a time with coefficients interpolated per sample from the
// previous frame's to the current frame's.

#include "engine/AlignedBuffer.h"
#include "engine/Fft.h"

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

    // The exponent each stage approximates, F1 = b1 (alpha + z~^-1) and
    // F2 = sum over m >= 2 of b[m] (alpha + z~^-1) z~^-(m-1) with z~^-1 the all-pass, is kept
    // within this modulus summed over both stages on the unit circle. The Pade denominator's
    // nearest root lies at 7.65, so each stage stays stable, and the gain stays below e^7.
    // Conversions of speech reach about 6.
    static constexpr double exponentLimit = 7.0;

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

    // The second stage's exponent on a grid of warped frequencies, eight points or more per
    // coefficient, so that its largest value between grid points is at most 8 % above.
    RealFft exponentFft;
    std::vector<double> exponentTaps, exponentRe, exponentIm;
};

// Scales b (order m, from mel-cepstrum c) down when the stages' exponents reach beyond
// MlsaBlock::exponentLimit; returns the scale applied (1 when within).
double mlsa_keep_stable (const double* c, double* b, int m, double alpha, MlsaBlock& block);

// One sample through both stages with coefficients b (order m).
double mlsa_filter_sample (double x, const double* b, int m, double alpha, MlsaBlock& block);

// Filters block.period samples of input into output with cepstrum c (order m); returns the count
// written: 0 on the first call, which only takes the coefficients. The coefficients are kept
// where the filter is stable (mlsa_keep_stable). A hop that runs away all the same (an output
// not finite, or beyond e^exponentLimit times its input's peak or full scale, whichever is
// larger) is replaced by silence and the delays start again from zero.
int mlsa_filter_signal (const double* input, const double* c, int m, double alpha, MlsaBlock& block, double* output);
