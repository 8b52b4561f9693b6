/*
 * Checks the engine's FFT routines against a plain O(n²) DFT: the in-place complex fft, the
 * half-spectrum RealFft, and the inverse round trip. It also checks that sizes that are not powers
 * of two are refused with a diagnostic and the arrays untouched, that fft_vector pads to a power
 * of two, and how mirror_spectrum fills the upper half.
 */
#include "tests/support/QuietDiagnostics.h"

#include "engine/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
std::vector<std::complex<double>> dft (const std::vector<double>& x)
{
    const auto n = x.size();
    std::vector<std::complex<double>> out (n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t m = 0; m < n; ++m)
            out[k] += x[m] * std::polar (1.0, -2.0 * M_PI * static_cast<double> (k * m % n) / static_cast<double> (n));
    return out;
}

std::vector<double> signal (int n)
{
    std::vector<double> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = std::sin (0.37 * i) + 0.25 * std::cos (1.9 * i) + (i % 5) * 0.1;
    return x;
}
} // namespace

TEST (Fft, ComplexAndRealTransformsMatchTheDft)
{
    for (int n : { 2, 4, 8, 64, 512 })
    {
        SCOPED_TRACE (n);
        auto x = signal (n);
        auto expected = dft (x);

        std::vector<double> re = x, im (static_cast<std::size_t> (n), 0.0);
        // fft returns 1 on success and transforms re and im in place.
        ASSERT_EQ (fft (re.data(), im.data(), n, false), 1);
        RealFft real (n);
        // RealFft yields n/2 + 1 bins, so only k <= n/2 is compared.
        std::vector<double> rre (static_cast<std::size_t> (n / 2 + 1)), rim (rre.size());
        real.forward (x.data(), rre.data(), rim.data());
        for (int k = 0; k < n; ++k)
        {
            const auto& e = expected[static_cast<std::size_t> (k)];
            EXPECT_NEAR (re[static_cast<std::size_t> (k)], e.real(), 1e-9);
            EXPECT_NEAR (im[static_cast<std::size_t> (k)], e.imag(), 1e-9);
            if (k <= n / 2)
            {
                EXPECT_NEAR (rre[static_cast<std::size_t> (k)], e.real(), 1e-9);
                EXPECT_NEAR (rim[static_cast<std::size_t> (k)], e.imag(), 1e-9);
            }
        }

        // The inverse restores x within 1e-12 with no scaling by the caller, so it divides by n
        // itself.
        ASSERT_EQ (fft (re.data(), im.data(), n, true), 1);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_NEAR (re[static_cast<std::size_t> (i)], x[static_cast<std::size_t> (i)], 1e-12);
            EXPECT_NEAR (im[static_cast<std::size_t> (i)], 0.0, 1e-12);
        }
    }
}

TEST (Fft, SizesThatAreNotPowersOfTwoAreRefused)
{
    // 1 is refused too, along with 0, 3 and 12.
    for (int n : { 12, 0, 1, 3 })
    {
        testsupport::CapturedLines diagnostics;
        std::vector<double> re (16, 1.0), im (16, 0.0);
        EXPECT_EQ (fft (re.data(), im.data(), n, false), 0);
        EXPECT_EQ (re, std::vector<double> (16, 1.0));
        EXPECT_EQ (diagnostics.lines, std::vector<std::string> { "fft error: fft point must be a power of 2\n" });
    }
}

TEST (Fft, VectorPaddingAndMirroring)
{
    DVEC* x = dvec_range (1.0, 1.0, 3.0);
    DVEC* X = fft_vector (x, 5);
    ASSERT_EQ (X->length, 8);
    ASSERT_NE (X->imag, nullptr);
    // The input 1, 2, 3 is padded from 5 requested points up to 8, and bin 0 is the sum, 6.
    EXPECT_DOUBLE_EQ (X->data[0], 6.0);
    dvec_free (X);
    dvec_free (x);

    std::vector<double> re { 0, 1, 2, 3, 4, 9, 9, 9 }, im { 0, 5, 6, 7, 8, 9, 9, 9 };
    // Bins above n/2 become the conjugates of the bins below: re[5..7] takes re[3], re[2], re[1]
    // and im the negated values, while bins 0..4 stay unchanged.
    mirror_spectrum (re.data(), im.data(), 8);
    EXPECT_EQ (re, (std::vector<double> { 0, 1, 2, 3, 4, 3, 2, 1 }));
    EXPECT_EQ (im, (std::vector<double> { 0, 5, 6, 7, 8, -7, -6, -5 }));
}
