#pragma once
// The two frequency-warping recursions of mel-cepstral analysis. Both are linear in their input
// for a fixed order and all-pass constant; warp_matrix records that map so the per-frame analysis
// can apply it as a matrix product.

#include <vector>

// Warps cepstrum c1 (order m1) to order m2 with all-pass constant a. work holds 2 (m2 + 1) values.
void warp_cepstrum (const double* c1, int m1, double* c2, int m2, double a, double* work);

// Warping of an autocorrelation-like sequence (no (1 - a^2) term on the first lag).
void warp_sequence (const double* c1, int m1, double* c2, int m2, double a, double* work);

using WarpFunction = void (*) (const double*, int, double*, int, double, double*);

// The (m2 + 1) x (m1 + 1) matrix of a warping, row-major: row i gives output i.
std::vector<double> warp_matrix (WarpFunction warp, int m1, int m2, double a);
