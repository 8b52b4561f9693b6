#pragma once
// Analysis set-up of one converter: frame sizes, window, high-pass weighting, the mel-cepstral
// analyzer and the MLSA filter state. Everything a frame needs is sized here, so analysing a
// frame allocates nothing and shares nothing with any other converter.

#include "engine/Fft.h"
#include "engine/Mcep.h"
#include "engine/MlsaFilter.h"

#include <vector>

class FEAT_CLASS
{
public:
    // Cut-off of the high-pass weighting of the analysed spectrum.
    static constexpr double highPassHz = 70.0;
    // Convergence threshold of the single Newton-Raphson step.
    static constexpr double convergence = 0.001;

    FEAT_CLASS (double fs, double frameMs, double hopMs, int fftLength, int order, double alpha);

    // The mel-cepstrum (order + 1 values) of frame (framel samples). False when the Newton step
    // failed or a coefficient is not finite: mc is then no estimate to convert.
    bool analyze (const double* frame, double* mc);

    double samplingRate;
    int framel;
    int shiftl;
    int fftl;
    int order;
    int orderPlusOne;
    float alpha;
    std::vector<double> window;
    std::vector<double> highPassMagnitude; // fftl values
    std::vector<double> spectrum;          // fftl values: the weighted magnitude of the last frame
    MlsaBlock mlsa;

private:
    RealFft realFft;
    McepAnalyzer analyzer;
    std::vector<double> windowed, re, im;
};

// Rounds half away from zero, as frame and hop lengths are rounded.
int round_half_away (double value);
