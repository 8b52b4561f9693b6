#pragma once
// Analysis window and the windowed-sinc low-pass from which the high-pass weighting is made.

#include "engine/Dvec.h"

// Blackman window of n points scaled to unit energy; nothing is written when n < 2.
void blackman_window (double* w, int n);

// n + 1 Hamming-windowed sinc taps; cutoff is a fraction of the Nyquist frequency, clamped to [0, 1].
DVEC* sinc_lowpass (int n, double cutoff);
