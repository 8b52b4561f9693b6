/*
 * Sets up one converter's analysis from a rate, frame and hop times, FFT length and cepstral
 * order, then turns each frame into a mel-cepstrum. The constructor derives sample counts, builds
 * the Blackman window and the high-pass magnitude weighting, and sizes every work buffer. analyze
 * then windows, transforms, weights and mirrors the spectrum before the analyzer's single step,
 * reusing those buffers on every call.
 */
#include "engine/FeatClass.h"

#include "engine/Window.h"
#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
auto sz (int n) { return static_cast<std::size_t> (n); }

struct DvecDeleter
{
    void operator() (DVEC* v) const { dvec_free (v); }
};
using DvecPtr = std::unique_ptr<DVEC, DvecDeleter>;

// At 16000 Hz, a 25 ms frame gives 400 samples and a 5 ms hop gives 80.
int framelFor (double fs, double frameMs) { return round_half_away (fs * frameMs / 1000.0); }
int shiftlFor (double fs, double hopMs) { return round_half_away (hopMs * fs / 1000.0); }

std::vector<double> highPassResponse (int fftl, double fs)
{
    const int taps = (fftl - 2) / 2;
    DvecPtr h (sinc_lowpass (2 * taps, FEAT_CLASS::highPassHz / (fs / 2.0)));
    // Subtracting one at the centre tap and negating turns the response h into a unit impulse
    // minus h; its magnitude spectrum becomes the weighting.
    h->data[taps] -= 1.0;
    dvscoper (h.get(), -1.0);
    DvecPtr spectrum (fft_vector (h.get(), fftl));
    dvec_abs (spectrum.get());
    return std::vector<double> (spectrum->data, spectrum->data + spectrum->length);
}
} // namespace

int round_half_away (double value) { return static_cast<int> (std::lround (value)); }

FEAT_CLASS::FEAT_CLASS (double fs, double frameMs, double hopMs, int fftLength, int mcepOrder, double allPass)
    : samplingRate (fs)
    , framel (framelFor (fs, frameMs))
    , shiftl (shiftlFor (fs, hopMs))
    , fftl (fft_size_for (std::max (framelFor (fs, frameMs), fftLength)))
    , order (mcepOrder)
    , orderPlusOne (mcepOrder + 1)
    , alpha (static_cast<float> (allPass))
    , mlsa (mcepOrder, shiftlFor (fs, hopMs))
    , realFft (fftl)
    , analyzer (fftl, mcepOrder, static_cast<float> (allPass))
{
    orvik::diag::print (orvik::diag::Stream::err, "fftl = %ld, framel = %ld, shiftl = %ld\n", static_cast<long> (fftl),
                        static_cast<long> (framel), static_cast<long> (shiftl));
    window.resize (sz (std::max (framel, 1)));
    blackman_window (window.data(), framel);
    highPassMagnitude = highPassResponse (fftl, fs);
    spectrum.assign (sz (fftl), 0.0);
    windowed.assign (sz (realFft.size()), 0.0);
    re.resize (sz (realFft.size() / 2 + 1));
    im.resize (sz (realFft.size() / 2 + 1));
}

bool FEAT_CLASS::analyze (const double* frame, double* mc)
{
    // Samples past framel stay zero from construction, so the frame is zero-padded to the
    // transform length.
    for (int i = 0; i < framel; ++i)
        windowed[sz (i)] = frame[i] * window[sz (i)];
    realFft.forward (windowed.data(), re.data(), im.data());
    const int half = fftl / 2;
    // Only bins 0 to fftl / 2 are computed; mirror_spectrum then fills the upper half.
    for (int k = 0; k <= half; ++k)
        spectrum[sz (k)] = std::sqrt (re[sz (k)] * re[sz (k)] + im[sz (k)] * im[sz (k)]) * highPassMagnitude[sz (k)];
    mirror_spectrum (spectrum.data(), nullptr, fftl);
    if (analyzer.analyze (spectrum.data(), mc, convergence) == mcepStepFailed)
        return false;
    // A finite check catches coefficients the analyzer produced without reporting a failure.
    return std::all_of (mc, mc + orderPlusOne, [] (double v) { return std::isfinite (v); });
}
