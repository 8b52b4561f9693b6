#pragma once
// Radix-2 FFTs: the general in-place complex transform, and a planned transform of real data
// whose twiddles and bit-reversal table are built once, for the per-frame analysis.

#include "engine/Dvec.h"

#include <vector>

// In-place complex FFT of n points (a power of two, at least 2). Forward has no scaling; inverse
// divides by n. Returns 1, or 0 without transforming when n is not a power of two.
int fft (double* re, double* im, int n, bool inverse);

// x zero-padded to the smallest power of two (at least 2) that is >= max(length, size), forward.
DVEC* fft_vector (const DVEC* x, int size);

// Mirrors bins 1 ... n/2-1 into the upper half (conjugated when im is given).
void mirror_spectrum (double* re, double* im, int n);

// Smallest power of two, at least 2, that is >= n.
int fft_size_for (int n);

// Forward transform of n real samples (n a power of two, at least 2): bins 0 ... n/2.
class RealFft
{
public:
    explicit RealFft (int n);

    int size() const { return n; }

    // re and im receive n/2 + 1 values each. Allocates nothing.
    void forward (const double* x, double* re, double* im);

private:
    void complexForward (double* re, double* im) const;

    int n;
    int half;
    std::vector<int> bitReverse;
    std::vector<double> stageCos; // per stage of half-length h: cos(pi k / h) at h + k
    std::vector<double> stageSin; // and -sin(pi k / h)
    std::vector<double> splitCos; // cos(2 pi k / n), k <= half / 2
    std::vector<double> splitSin;
    std::vector<double> workRe;
    std::vector<double> workIm;
};
