/*
 * Checks a wrapped post-filter buffer and copies its values into a rows x order matrix. The checks
 * run in a fixed order: wrapping, emptiness, a count divisible by order, at least two rows, finite
 * values. Each failure prints a message and returns its own ModelFileError.
 */
#include "engine/GvMatrix.h"

#include "engine/ModelFileBuffer.h"
#include "toolkit/Diagnostics.h"

#include <cmath>

namespace
{
using orvik::diag::Stream;
constexpr int requiredRows = 2; // scale and bias
} // namespace

int gvpf_read (const unsigned char* buffer, int order, DMAT*& out)
{
    // Cleared first, so every early return leaves out null.
    out = nullptr;
    const auto* label = model_file_label (buffer);
    if (! is_wrapped_model_buffer (buffer))
    {
        orvik::diag::print (Stream::err, "Can't read GV postfilter file: %s\n", label);
        return modelFileNotWrapped;
    }
    auto values = model_file_values (buffer);
    const long count = static_cast<long> (values.size());
    if (count <= 0 || order < 1)
    {
        orvik::diag::print (Stream::err, "Can't read GV postfilter file: %s\n", label);
        return modelFileEmpty;
    }
    // With order 24, 50 values leave a remainder of 2 and are refused, while 48 values give 2
    // rows.
    if (count % order != 0)
    {
        orvik::diag::print (Stream::err, "wrong data format: %s\n", label);
        orvik::diag::print (Stream::err, "Can't read GV postfilter file: %s\n", label);
        return modelFileBadCount;
    }
    // Rows beyond the scale and bias are kept in the matrix.
    const int rows = static_cast<int> (count / order);
    if (rows < requiredRows)
    {
        orvik::diag::print (Stream::err, "GV postfilter file needs scale and bias rows: %s\n", label);
        orvik::diag::print (Stream::err, "Can't read GV postfilter file: %s\n", label);
        return modelFileTooFewRows;
    }
    for (auto v : values)
        if (! std::isfinite (v))
        {
            orvik::diag::print (Stream::err, "GV postfilter value not finite: %s\n", label);
            orvik::diag::print (Stream::err, "Can't read GV postfilter file: %s\n", label);
            return modelFileNotFinite;
        }
    out = dmat_filled (rows, order, 0.0);
    // The values are row-major: row r, column c sits at r * order + c.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < order; ++c)
            out->data[r][c] =
                values[static_cast<std::size_t> (r) * static_cast<std::size_t> (order) + static_cast<std::size_t> (c)];
    return modelFileOk;
}
