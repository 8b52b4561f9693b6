#include "engine/Fft.h"

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
bool isPowerOfTwo (int n) { return n >= 2 && (n & (n - 1)) == 0; }
} // namespace

int fft_size_for (int n)
{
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
    if (inverse)
        for (int i = 0; i < n; ++i)
            im[i] = -im[i];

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
    for (int i = 1; i <= n - n / 2 - 1; ++i)
    {
        re[n - i] = re[i];
        if (im != nullptr)
            im[n - i] = -im[i];
    }
}

RealFft::RealFft (int size)
    : n (size), half (size / 2), bitReverse (static_cast<std::size_t> (half)),
      cosTable (static_cast<std::size_t> (std::max (half / 2, 1))), sinTable (cosTable.size()),
      splitCos (static_cast<std::size_t> (half / 2 + 1)), splitSin (splitCos.size()),
      workRe (static_cast<std::size_t> (half)), workIm (static_cast<std::size_t> (half))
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
    for (int k = 0; k < half / 2; ++k)
    {
        cosTable[static_cast<std::size_t> (k)] = std::cos (2.0 * std::numbers::pi * k / half);
        sinTable[static_cast<std::size_t> (k)] = std::sin (2.0 * std::numbers::pi * k / half);
    }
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
    for (int length = 2; length <= half; length <<= 1)
    {
        int step = half / length;
        int h = length / 2;
        for (int start = 0; start < half; start += length)
        {
            for (int k = 0; k < h; ++k)
            {
                auto wr = cosTable[static_cast<std::size_t> (k * step)];
                auto wi = -sinTable[static_cast<std::size_t> (k * step)];
                int i = start + k;
                int j = i + h;
                auto tr = re[j] * wr - im[j] * wi;
                auto ti = re[j] * wi + im[j] * wr;
                re[j] = re[i] - tr;
                im[j] = im[i] - ti;
                re[i] += tr;
                im[i] += ti;
            }
        }
    }
}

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

    re[0] = zr[0] + zi[0];
    im[0] = 0.0;
    re[half] = zr[0] - zi[0];
    im[half] = 0.0;
    if (half >= 2)
    {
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
