/*
 * Provides two discrete Fourier transforms: a general in-place complex one that recomputes its
 * twiddles on every call, and RealFft, which precomputes bit-reversal and twiddle tables once and
 * transforms a real sequence through a complex transform of half its length. RealFft's stages run
 * through butterflies, which processes four butterflies at a time once a stage is wide enough.
 * fft_vector zero-pads a vector to a power-of-two length before transforming, and mirror_spectrum
 * fills the upper half of a spectrum from its lower half.
 */
#include "engine/Fft.h"
#include "engine/VectorLanes.h"

// The vector type only lives inside the transform clones.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Sizes below 2 are rejected as well.
bool isPowerOfTwo (int n) { return n >= 2 && (n & (n - 1)) == 0; }

using V4 = Lanes4;

// All radix-2 stages of an n-point transform whose input is already in bit-reversed order.
// The twiddles of the stage with half-length h are cosines[h ... 2h - 1] and sines[h ... 2h - 1]
// (the forward kernel's -sin included); stages from h = 4 on run four butterflies at a time.
PARLUNE_AVX2_CLONES
void butterflies (double* __restrict re, double* __restrict im, int n, const double* __restrict cosines,
                  const double* __restrict sines)
{
    for (int h = 1; h < n; h <<= 1)
    {
        const double* wr = cosines + h;
        const double* wi = sines + h;
        // Stages with h of 1 or 2 have fewer than four butterflies per group. From h = 4 on, h is
        // a multiple of four, so four-lane steps never cross into the partner half.
        if (h < 4)
        {
            for (int start = 0; start < n; start += 2 * h)
                for (int k = 0; k < h; ++k)
                {
                    int i = start + k, j = i + h;
                    auto tr = re[j] * wr[k] - im[j] * wi[k];
                    auto ti = re[j] * wi[k] + im[j] * wr[k];
                    re[j] = re[i] - tr;
                    im[j] = im[i] - ti;
                    re[i] += tr;
                    im[i] += ti;
                }
            continue;
        }
        for (int start = 0; start < n; start += 2 * h)
            for (int k = 0; k < h; k += 4)
            {
                double* ri = re + start + k;
                double* ii = im + start + k;
                double* rj = ri + h;
                double* ij = ii + h;
                V4 ar, ai, br, bi, cr, ci;
                // Each 32-byte copy moves four doubles; memcpy lets the data sit at any alignment.
                __builtin_memcpy (&ar, ri, 32);
                __builtin_memcpy (&ai, ii, 32);
                __builtin_memcpy (&br, rj, 32);
                __builtin_memcpy (&bi, ij, 32);
                __builtin_memcpy (&cr, wr + k, 32);
                __builtin_memcpy (&ci, wi + k, 32);
                const V4 tr = br * cr - bi * ci;
                const V4 ti = br * ci + bi * cr;
                const V4 nr = ar - tr, ni = ai - ti, pr = ar + tr, pi = ai + ti;
                __builtin_memcpy (rj, &nr, 32);
                __builtin_memcpy (ij, &ni, 32);
                __builtin_memcpy (ri, &pr, 32);
                __builtin_memcpy (ii, &pi, 32);
            }
    }
}
} // namespace

int fft_size_for (int n)
{
    // Starting at 2 means sizes 0 and 1 also give 2; 400 gives 512.
    int size = 2;
    while (size < n)
        size *= 2;
    return size;
}

int fft (double* re, double* im, int n, bool inverse)
{
    if (! isPowerOfTwo (n))
    {
        orvik::diag::print (orvik::diag::Stream::err, "fft error: fft point must be a power of 2\n");
        return 0;
    }
    // The inverse conjugates the input, runs the forward transform and conjugates the result while
    // dividing by n; dividing im by -n does both at once.
    if (inverse)
        for (int i = 0; i < n; ++i)
            im[i] = -im[i];

    // j tracks i with its bits reversed: adding one to j from its top bit, so for n = 8, i = 1, 2,
    // 3 give j = 4, 2, 6. Each pair is swapped once, when i < j.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
    for (int length = 2; length <= n; length <<= 1)
    {
        // Forward kernel e^(-2 pi i k / length).
        auto angle = -2.0 * std::numbers::pi / length;
        for (int k = 0; k < length / 2; ++k)
        {
            auto wr = std::cos (angle * k);
            auto wi = std::sin (angle * k);
            for (int i = k; i < n; i += length)
            {
                int j = i + length / 2;
                auto tr = re[j] * wr - im[j] * wi;
                auto ti = re[j] * wi + im[j] * wr;
                re[j] = re[i] - tr;
                im[j] = im[i] - ti;
                re[i] += tr;
                im[i] += ti;
            }
        }
    }
    if (inverse)
        for (int i = 0; i < n; ++i)
        {
            re[i] /= n;
            im[i] /= -n;
        }
    return 1;
}

DVEC* fft_vector (const DVEC* x, int size)
{
    // The length is at least x's and a power of two; the extra elements are zero.
    auto n = fft_size_for (std::max (x->length, size));
    auto* v = dvec_alloc (n);
    try
    {
        dvec_alloc_imag (v);
    }
    catch (...)
    {
        dvec_free (v);
        throw;
    }
    std::fill (v->data, v->data + n, 0.0);
    std::fill (v->imag, v->imag + n, 0.0);
    std::copy (x->data, x->data + x->length, v->data);
    if (x->imag != nullptr)
        std::copy (x->imag, x->imag + x->length, v->imag);
    fft (v->data, v->imag, n, false);
    return v;
}

void mirror_spectrum (double* re, double* im, int n)
{
    // Copies bins to their conjugate-symmetric positions: for n = 8, bins 1 to 3 go to 7 to 5,
    // leaving bin 0 and the middle bin 4 alone.
    for (int i = 1; i <= n - n / 2 - 1; ++i)
    {
        re[n - i] = re[i];
        if (im != nullptr)
            im[n - i] = -im[i];
    }
}

RealFft::RealFft (int size)
    : n (size)
    , half (size / 2)
    , bitReverse (static_cast<std::size_t> (half))
    , stageCos (static_cast<std::size_t> (std::max (half, 2)))
    , stageSin (stageCos.size())
    , splitCos (static_cast<std::size_t> (half / 2 + 1))
    , splitSin (splitCos.size())
    , workRe (static_cast<std::size_t> (half))
    , workIm (static_cast<std::size_t> (half))
{
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b))
                r |= 1 << (bits - 1 - b);
        bitReverse[static_cast<std::size_t> (i)] = r;
    }
    for (int h = 1; h < half; h <<= 1)
        for (int k = 0; k < h; ++k)
        {
            // Stage h uses angle pi k / h, that is 2 pi k / (2h); the sine is stored negated for
            // the forward kernel.
            stageCos[static_cast<std::size_t> (h + k)] = std::cos (std::numbers::pi * k / h);
            stageSin[static_cast<std::size_t> (h + k)] = -std::sin (std::numbers::pi * k / h);
        }
    // The split only pairs k with half - k, so angles up to k = half / 2 suffice.
    for (int k = 0; k <= half / 2; ++k)
    {
        splitCos[static_cast<std::size_t> (k)] = std::cos (2.0 * std::numbers::pi * k / n);
        splitSin[static_cast<std::size_t> (k)] = std::sin (2.0 * std::numbers::pi * k / n);
    }
}

void RealFft::complexForward (double* re, double* im) const
{
    for (int i = 0; i < half; ++i)
    {
        int j = bitReverse[static_cast<std::size_t> (i)];
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
    butterflies (re, im, half, stageCos.data(), stageSin.data());
}

// Reads n samples of x and writes bins 0 to half of re and im.
void RealFft::forward (const double* x, double* re, double* im)
{
    // Even samples as the real part, odd ones as the imaginary part of a half-size transform,
    // then split into the spectrum of the real sequence.
    auto* zr = workRe.data();
    auto* zi = workIm.data();
    for (int i = 0; i < half; ++i)
    {
        zr[i] = x[2 * i];
        zi[i] = x[2 * i + 1];
    }
    complexForward (zr, zi);

    // Bin 0 is the sum of the even and odd half-transforms at zero, bin half their difference;
    // both are real.
    re[0] = zr[0] + zi[0];
    im[0] = 0.0;
    re[half] = zr[0] - zi[0];
    im[half] = 0.0;
    if (half >= 2)
    {
        // The middle bin pairs with itself: E is the real part of Z, O its imaginary part and W^k
        // is -i, so X is the conjugate of Z.
        re[half / 2] = zr[half / 2];
        im[half / 2] = -zi[half / 2];
    }
    for (int k = 1; k < half / 2; ++k)
    {
        int j = half - k;
        // E = (Z[k] + conj Z[j]) / 2, O = (Z[k] - conj Z[j]) / 2j
        auto er = 0.5 * (zr[k] + zr[j]);
        auto ei = 0.5 * (zi[k] - zi[j]);
        auto orr = 0.5 * (zi[k] + zi[j]);
        auto oi = -0.5 * (zr[k] - zr[j]);
        auto c = splitCos[static_cast<std::size_t> (k)];
        // W^k is cos - i sin, hence the negated sine.
        auto s = -splitSin[static_cast<std::size_t> (k)];
        // X[k] = E + W^k O, X[half - k] = conj(E) - conj(W^k O) mirrored
        auto tr = orr * c - oi * s;
        auto ti = orr * s + oi * c;
        re[k] = er + tr;
        im[k] = ei + ti;
        re[j] = er - tr;
        im[j] = -(ei - ti);
    }
}
