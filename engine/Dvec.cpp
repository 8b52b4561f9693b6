/*
 * Heap-allocated real or complex double vectors and row-addressed double matrices, with creation,
 * range filling, copying and in-place element-wise arithmetic. Allocation uses new, so failures
 * throw, and each creator frees its partial allocations before rethrowing. Range builders share
 * one element-count rule that reports bad input on the error stream. A vector gains an imaginary
 * array through dvec_alloc_imag, and the element-wise operations test imag for null to choose real
 * or complex arithmetic. Each matrix keeps its rows in one contiguous block that the row pointers
 * index into, and the free functions accept null.
 */
#include "engine/Dvec.h"

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
using orvik::diag::Stream;

double* allocDoubles (int n)
{
    // One element at least, so that data is never null even for an empty vector.
    return new double[n > 0 ? static_cast<std::size_t> (n) : 1u];
}

// Element count of a range, or -1 after reporting why there is none.
int rangeCount (double start, double step, double end, bool zeroStepMeansLength)
{
    // A step that moves away from end can never reach it, so the range is rejected; a zero step
    // passes here.
    if ((step > 0.0 && start > end) || (step < 0.0 && start < end))
    {
        orvik::diag::print (Stream::err, "bad increment value\n");
        return -1;
    }
    if (step != 0.0)
        return static_cast<int> (std::fabs (std::trunc ((end - start) / step))) + 1;
    // With a zero step, end is read as the element count, truncated toward zero, so 3.7 gives 3.
    auto n = static_cast<int> (std::trunc (end));
    if (n < 1 && ! zeroStepMeansLength)
    {
        orvik::diag::print (Stream::err, "wrong value\n");
        return -1;
    }
    return n;
}

DVEC* makeRange (double start, double step, double end, bool complex)
{
    auto n = rangeCount (start, step, end, false);
    // A rejected range still returns an empty vector, never null.
    auto* v = dvec_alloc (n < 0 ? 0 : n);
    if (complex)
        dvec_alloc_imag (v);
    for (int i = 0; i < v->length; ++i)
    {
        v->data[i] = i * step + start;
        if (complex)
            v->imag[i] = i * step + start;
    }
    return v;
}
} // namespace

DVEC* dvec_alloc (int n)
{
    auto* v = new DVEC;
    v->length = n > 0 ? n : 0;
    // If the element array cannot be allocated, the struct is deleted before the exception
    // propagates, so nothing leaks.
    try
    {
        v->data = allocDoubles (v->length);
    }
    catch (...)
    {
        delete v;
        throw;
    }
    return v;
}

DVEC* dvec_range (double start, double step, double end) { return makeRange (start, step, end, false); }

DVEC* dvec_complex_range (double start, double step, double end) { return makeRange (start, step, end, true); }

void dvec_free (DVEC* v)
{
    if (v == nullptr)
        return;
    delete[] v->data;
    delete[] v->imag;
    delete v;
}

void dvec_alloc_imag (DVEC* v)
{
    // The new array is allocated before the old one is released, so a throwing allocation leaves v
    // unchanged. Its contents are uninitialised.
    auto* imag = allocDoubles (v->length);
    delete[] v->imag;
    v->imag = imag;
}

void dvec_set_imag_range (DVEC* v, double start, double step, double end)
{
    // Here a zero step with end below 1 is accepted and means the whole vector, so (0, 0, 0)
    // zero-fills every imaginary element.
    auto n = rangeCount (start, step, end, true);
    if (n < 0)
        return;
    if (step == 0.0 && n < 1)
        n = v->length;
    if (v->imag == nullptr)
    {
        dvec_alloc_imag (v);
        // A freshly added imaginary part is zeroed first, so elements past the range's count read
        // as 0.
        std::fill (v->imag, v->imag + v->length, 0.0);
    }
    // The range is cut at the vector's length; it never grows the vector.
    for (int i = 0; i < n && i < v->length; ++i)
        v->imag[i] = i * step + start;
}

void dvec_copy (DVEC* destination, const DVEC* source)
{
    auto n = std::min (destination->length, source->length);
    // Copies only the overlap of the two lengths. Imaginary parts are copied only when both
    // vectors have one; otherwise destination->imag keeps its old values.
    std::memcpy (destination->data, source->data, sizeof (double) * static_cast<std::size_t> (std::max (n, 0)));
    if (destination->imag != nullptr && source->imag != nullptr)
        std::memcpy (destination->imag, source->imag, sizeof (double) * static_cast<std::size_t> (std::max (n, 0)));
}

void dvec_copy_prefix (DVEC* destination, const DVEC* source, int count)
{
    // A count below 1 or beyond the source length means the whole source, then it is cut to fit
    // the destination.
    if (count < 1 || count > source->length)
        count = source->length;
    count = std::min (count, destination->length);
    for (int i = 0; i < count; ++i)
        destination->data[i] = source->data[i];
    if (destination->imag != nullptr && source->imag != nullptr)
        for (int i = 0; i < count; ++i)
            destination->imag[i] = source->imag[i];
}

void dvec_abs (DVEC* v)
{
    if (v->imag != nullptr)
    {
        for (int i = 0; i < v->length; ++i)
            v->data[i] = std::sqrt (v->data[i] * v->data[i] + v->imag[i] * v->imag[i]);
        // A complex vector becomes real: its magnitudes stay in data and the imaginary array is
        // released.
        delete[] v->imag;
        v->imag = nullptr;
        return;
    }
    for (int i = 0; i < v->length; ++i)
        v->data[i] = std::fabs (v->data[i]);
}

void dvoper (DVEC* x, const DVEC* y)
{
    // A real x multiplied by a complex y first gains a zeroed imaginary part, so the product can
    // be complex.
    if (y->imag != nullptr && x->imag == nullptr)
        dvec_set_imag_range (x, 0.0, 0.0, 0.0);

    for (int i = 0; i < x->length; ++i)
    {
        // Elements of x past the end of y are zeroed, as if y were padded with zeros.
        if (i >= y->length)
        {
            x->data[i] = 0.0;
            if (x->imag != nullptr)
                x->imag[i] = 0.0;
        }
        else if (x->imag == nullptr)
        {
            x->data[i] *= y->data[i];
        }
        else if (y->imag != nullptr)
        {
            auto re = x->data[i] * y->data[i] - x->imag[i] * y->imag[i];
            auto im = x->data[i] * y->imag[i] + x->imag[i] * y->data[i];
            x->data[i] = re;
            x->imag[i] = im;
        }
        else
        {
            // A real y scales both parts of a complex x.
            x->data[i] *= y->data[i];
            x->imag[i] *= y->data[i];
        }
    }
}

void dvscoper (DVEC* x, double s)
{
    for (int i = 0; i < x->length; ++i)
        x->data[i] *= s;
    if (x->imag != nullptr)
        for (int i = 0; i < x->length; ++i)
            x->imag[i] *= s;
}

DMAT* dmat_alloc (int rows, int cols)
{
    // Sizes below 1 still allocate one row or column, so data[0] is always valid; rows and cols
    // keep the values passed in.
    auto r = static_cast<std::size_t> (rows > 0 ? rows : 1);
    auto c = static_cast<std::size_t> (cols > 0 ? cols : 1);
    auto* m = new DMAT;
    m->rows = rows;
    m->cols = cols;
    try
    {
        m->data = new double*[r];
        try
        {
            m->data[0] = new double[r * c];
        }
        catch (...)
        {
            delete[] m->data;
            throw;
        }
    }
    catch (...)
    {
        delete m;
        throw;
    }
    // Row i starts i * c doubles into the single block allocated above.
    for (std::size_t i = 1; i < r; ++i)
        m->data[i] = m->data[0] + i * c;
    return m;
}

DMAT* dmat_filled (int rows, int cols, double value)
{
    // Unlike dmat_alloc, a non-positive size is reported and gives null.
    if (rows < 1 || cols < 1)
    {
        orvik::diag::print (Stream::err, "wrong value\n");
        return nullptr;
    }
    auto* m = dmat_alloc (rows, cols);
    std::fill (m->data[0], m->data[0] + static_cast<std::size_t> (rows) * static_cast<std::size_t> (cols), value);
    return m;
}

DVEC* dmat_row (const DMAT* m, int r, int n)
{
    // A row index out of range gives null.
    if (r < 0 || r >= m->rows)
        return nullptr;
    auto* v = dvec_alloc (n);
    // The result has n elements: zero-padded when n exceeds cols, truncated when it is smaller.
    std::fill (v->data, v->data + v->length, 0.0);
    for (int i = 0; i < std::min (v->length, m->cols); ++i)
        v->data[i] = m->data[r][i];
    return v;
}

DMAT* dmat_clone (const DMAT* m)
{
    // Matrices with a dimension below 1 cannot be cloned and give null.
    auto* c = dmat_filled (m->rows, m->cols, 0.0);
    if (c == nullptr)
        return nullptr;
    for (int r = 0; r < m->rows; ++r)
        std::memcpy (c->data[r], m->data[r], sizeof (double) * static_cast<std::size_t> (m->cols));
    return c;
}

void dmat_free (DMAT* m)
{
    if (m == nullptr)
        return;
    // The row block is owned through data[0] and is freed before the pointer array.
    if (m->data != nullptr)
        delete[] m->data[0];
    delete[] m->data;
    delete m;
}
