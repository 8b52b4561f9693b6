#pragma once
// Mel-cepstral analysis by the Newton-Raphson method.
//
// mcep() is the general form over a full spectrum. McepAnalyzer is the per-frame form for one
// FFT size, order and all-pass constant: the warpings, the cosine transforms between them and the
// symmetry of a real spectrum are folded into three fixed matrices (built once per parameter set
// and shared), so a frame costs three matrix products, one exponential per bin and one
// Toeplitz-plus-Hankel solve.

#include "engine/LinearMap.h"
#include "engine/Theq.h"

#include <memory>
#include <vector>

// Power below which a spectral bin counts as this value, so that a zero bin never brings -inf
// into the recursions. The Newton step takes the floored power too: with the raw power there, a
// frame whose bins lie below the floor (the faint edge of an onset after digital silence) sees
// a power far below its own log spectrum, and the step solves a nearly singular system.
constexpr double mcepPowerFloor = 1e-30;

// Results of one analysis.
enum McepResult : int
{
    mcepConverged = 0,   // the initial estimate already passed the convergence test
    mcepStepped = -1,    // one Newton-Raphson step was taken
    mcepStepFailed = -2, // the step's system was singular; mc holds the initial estimate
};

struct McepWork
{
    McepWork (int fftl, int order);
    std::vector<double> c, p, re, im, r, b, h, t, d, warp;
    TheqWork theqWork;
};

// spectrum: fftl magnitudes (the whole symmetric spectrum). mc receives order + 1 values.
// Returns 0 when converged, else -1. A singular system keeps the estimate made so far.
int mcep (const double* spectrum, int fftl, double* mc, int order, double alpha, int itr1, int itr2, double dd,
          double e, McepWork& work);

// The fixed matrices of one (FFT size, order, all-pass constant).
struct McepMaps
{
    McepMaps (int fftl, int order, double alpha);

    LinearMap logSpectrumToCepstrum; // rows: mc[0 ... m], then the halved c(0)
    LinearMap cepstrumToLogSpectrum; // mc -> ln |H| at bins 0 ... half
    LinearMap spectrumToCorrelation; // weighted power at bins 0 ... half -> r(0 ... 2m)
};

// The matrices for these parameters, built on first use and shared read-only by every analyzer
// after that (the first few parameter sets; later ones are built for the caller alone and owned
// through owned). Safe from any thread; takes no lock.
const McepMaps& mcep_maps_for (int fftl, int order, double alpha, std::unique_ptr<const McepMaps>& owned);

class McepAnalyzer
{
public:
    McepAnalyzer (int fftl, int order, double alpha);

    int fftLength() const { return fftl; }
    int order() const { return m; }

    // One Newton-Raphson step from the initial estimate, skipped when the convergence test with
    // threshold dd holds. magnitude: fftl / 2 + 1 bins; mc receives order + 1 values.
    // Returns a McepResult. Allocates nothing.
    int analyze (const double* magnitude, double* mc, double dd);

private:
    int fftl, half, m;
    double alpha;
    std::unique_ptr<const McepMaps> ownMaps;
    const McepMaps* maps;
    std::vector<double> power, logPower, ratio, b, h, t, d;
    AlignedBuffer initial, logSpectrum, r; // products, whole vectors wide
    TheqWork theqWork;
};
