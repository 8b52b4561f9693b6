/*
 * Tests the engine's DVEC vectors and DMAT matrices: ranges, element-wise products and scaling,
 * copies, imaginary parts, matrix rows and clones, plus the seeded Gaussian generator. Free lets
 * unique_ptr release each object through dvec_free or dmat_free, so memory is returned even when
 * an assertion ends a test early. Bad arguments are reported through the diagnostics stream, which
 * CapturedLines collects so that the exact messages can be compared.
 */
#include "tests/support/QuietDiagnostics.h"

#include "engine/Dvec.h"
#include "engine/GaussRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct Free
{
    void operator() (DVEC* v) const { dvec_free (v); }
    void operator() (DMAT* m) const { dmat_free (m); }
};
using Vec = std::unique_ptr<DVEC, Free>;
using Mat = std::unique_ptr<DMAT, Free>;

// Copies the real part, length elements, into a std::vector so EXPECT_EQ can compare it.
std::vector<double> values (const DVEC* v) { return std::vector<double> (v->data, v->data + v->length); }
} // namespace

TEST (Dvec, Ranges)
{
    struct Case
    {
        double start, step, end;
        std::vector<double> expected;
        const char* message;
    };
    // The end is included when reached exactly (0..3 by 1 gives four values) and not passed
    // (1..2.2 by 0.5 stops at 2). A step of 0 repeats start end times, so end 3 gives three zeros,
    // while end 0 gives an empty vector and "wrong value". A step pointing away from the end gives
    // "bad increment value" and an empty vector.
    const Case cases[] = {
        { 0.0, 1.0, 3.0, { 0, 1, 2, 3 }, nullptr },      { 1.0, 0.5, 2.2, { 1.0, 1.5, 2.0 }, nullptr },
        { 3.0, -1.0, 1.0, { 3, 2, 1 }, nullptr },        { 0.0, 0.0, 3.0, { 0, 0, 0 }, nullptr },
        { 0.0, 0.0, 0.0, {}, "wrong value\n" },          { 2.0, 1.0, 1.0, {}, "bad increment value\n" },
        { 1.0, -1.0, 2.0, {}, "bad increment value\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        testsupport::CapturedLines diagnostics;
        Vec v (dvec_range (c.start, c.step, c.end));
        EXPECT_EQ (values (v.get()), c.expected);
        // Even a failed range returns a vector with real storage and no imaginary part.
        EXPECT_NE (v->data, nullptr);
        EXPECT_EQ (v->imag, nullptr);
        if (c.message != nullptr)
            EXPECT_EQ (diagnostics.lines, std::vector<std::string> { c.message });
        else
            EXPECT_TRUE (diagnostics.lines.empty());
    }
    Vec complex (dvec_complex_range (1.0, 1.0, 3.0));
    ASSERT_NE (complex->imag, nullptr);
    // The complex range fills the imaginary part with the same values, so imag[2] is 3.
    EXPECT_EQ (complex->imag[2], 3.0);

    Vec empty (dvec_alloc (0));
    EXPECT_EQ (empty->length, 0);
    // A zero-length vector still has a non-null data pointer.
    EXPECT_NE (empty->data, nullptr);
}

TEST (Dvec, ElementwiseProducts)
{
    // A shorter second operand zeroes the tail of the first, both parts.
    Vec x (dvec_complex_range (1.0, 1.0, 4.0));
    Vec y (dvec_range (2.0, 0.0, 2.0)); // { 2, 2 }
    dvoper (x.get(), y.get());
    // 1*2 = 2 and 2*2 = 4 in both parts; elements 3 and 4 have no partner and become 0.
    EXPECT_EQ (values (x.get()), (std::vector<double> { 2, 4, 0, 0 }));
    EXPECT_EQ (std::vector<double> (x->imag, x->imag + 4), (std::vector<double> { 2, 4, 0, 0 }));

    // Real times complex becomes complex.
    Vec r (dvec_range (1.0, 1.0, 2.0));
    Vec c (dvec_complex_range (1.0, 1.0, 2.0));
    dvoper (r.get(), c.get());
    ASSERT_NE (r->imag, nullptr);
    // 1*(1+1i) = 1+1i and 2*(2+2i) = 4+4i, so r gains an imaginary part.
    EXPECT_EQ (values (r.get()), (std::vector<double> { 1, 4 }));
    EXPECT_EQ (std::vector<double> (r->imag, r->imag + 2), (std::vector<double> { 1, 4 }));

    // Complex times complex.
    Vec a (dvec_complex_range (1.0, 1.0, 2.0));
    Vec b (dvec_complex_range (1.0, 1.0, 2.0));
    dvoper (a.get(), b.get());
    // (1+1i)^2 = 2i and (2+2i)^2 = 8i, leaving real parts of 0.
    EXPECT_EQ (values (a.get()), (std::vector<double> { 0, 0 }));
    EXPECT_EQ (std::vector<double> (a->imag, a->imag + 2), (std::vector<double> { 2, 8 }));

    dvscoper (a.get(), -0.5);
    // Scaling by -0.5 turns 8i into -4i.
    EXPECT_EQ (a->imag[1], -4.0);

    Vec m (dvec_complex_range (3.0, 0.0, 1.0));
    dvec_set_imag_range (m.get(), 4.0, 0.0, 0.0);
    dvec_abs (m.get());
    EXPECT_EQ (m->imag, nullptr);
    // m holds one value, 3 + 4i; dvec_abs leaves the magnitude 5 and drops the imaginary part.
    EXPECT_EQ (m->data[0], 5.0);
}

TEST (Dvec, CopiesAndImaginaryRanges)
{
    testsupport::CapturedLines diagnostics;
    Vec source (dvec_range (1.0, 1.0, 5.0));
    Vec shorter (dvec_range (0.0, 0.0, 3.0));
    dvec_copy (shorter.get(), source.get());
    // dvec_copy fills only the destination's 3 elements from the 5-element source.
    EXPECT_EQ (values (shorter.get()), (std::vector<double> { 1, 2, 3 }));

    struct Case
    {
        int count;
        std::vector<double> expected;
    };
    // A count of 2 copies two values and zeroes the rest; counts of 0 or above the length copy the
    // whole 4-element destination.
    for (auto c : { Case { 2, { 1, 2, 0, 0 } }, Case { 0, { 1, 2, 3, 4 } }, Case { 9, { 1, 2, 3, 4 } } })
    {
        Vec destination (dvec_range (0.0, 0.0, 4.0));
        dvec_copy_prefix (destination.get(), source.get(), c.count);
        EXPECT_EQ (values (destination.get()), c.expected) << c.count;
    }

    Vec v (dvec_range (0.0, 0.0, 3.0));
    dvec_set_imag_range (v.get(), 1.0, -1.0, 5.0);
    // A step pointing away from the end reports the error and leaves no imaginary part.
    EXPECT_EQ (v->imag, nullptr);
    EXPECT_EQ (diagnostics.lines, std::vector<std::string> { "bad increment value\n" });
    dvec_set_imag_range (v.get(), 7.0, 0.0, 0.0); // step 0 and count below 1: the whole length
    ASSERT_NE (v->imag, nullptr);
    EXPECT_EQ (std::vector<double> (v->imag, v->imag + 3), (std::vector<double> { 7, 7, 7 }));
}

TEST (Dmat, ShapesAndRows)
{
    testsupport::CapturedLines diagnostics;
    // A matrix with 0 rows is refused with a null result and "wrong value".
    EXPECT_EQ (dmat_filled (0, 3, 1.0), nullptr);
    EXPECT_EQ (diagnostics.lines, std::vector<std::string> { "wrong value\n" });

    Mat m (dmat_filled (2, 3, 1.5));
    m->data[1][2] = 4.0;
    Mat c (dmat_clone (m.get()));
    EXPECT_EQ (c->data[1][2], 4.0);
    EXPECT_EQ (c->data[0][0], 1.5);

    Vec row (dmat_row (m.get(), 1, 5));
    // Row 1 has 3 columns, so the 5-element copy is padded with zeros; rows 2 and -1 are out of
    // range and give null.
    EXPECT_EQ (values (row.get()), (std::vector<double> { 1.5, 1.5, 4.0, 0, 0 }));
    EXPECT_EQ (dmat_row (m.get(), 2, 3), nullptr);
    EXPECT_EQ (dmat_row (m.get(), -1, 3), nullptr);

    Mat empty (dmat_alloc (0, 0));
    EXPECT_EQ (empty->rows, 0);
    // Even a 0x0 matrix has a non-null first row pointer.
    EXPECT_NE (empty->data[0], nullptr);
}

TEST (GaussRandom, SequenceIsFixedPerStateAndStatesAreIndependent)
{
    GaussRandomState a, b;
    std::vector<double> first;
    for (int i = 0; i < 5; ++i)
        first.push_back (gauss_random (a, 1.0));
    // The first sample from seed 1: a = 6592, b = 15713 (mod 29282).
    EXPECT_DOUBLE_EQ (first[0],
                      std::sqrt (-2.0 * std::log (6592.0 / 29282 + 1e-30)) * std::cos (2.0 * M_PI * 15713.0 / 29282));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (gauss_random (b, 2.0), 2.0 * first[static_cast<std::size_t> (i)]);

    double sum = 0.0, squares = 0.0;
    GaussRandomState c;
    for (int i = 0; i < 10000; ++i)
    {
        auto v = gauss_random (c, 1.0);
        ASSERT_TRUE (std::isfinite (v));
        sum += v;
        squares += v * v;
    }
    // 10000 samples must have a mean near 0 and a mean square near 1.
    EXPECT_NEAR (sum / 10000, 0.0, 0.05);
    EXPECT_NEAR (squares / 10000, 1.0, 0.1);
}
