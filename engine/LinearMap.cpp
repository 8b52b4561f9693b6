#include "engine/LinearMap.h"

#include <algorithm>

namespace
{
// Built for a wider instruction set too when the compiler can; the sum order is the same in both.
__attribute__ ((target_clones ("arch=haswell", "default")))
void accumulateColumns (const double* __restrict columns, const double* __restrict x, int inputs,
                        double* __restrict y, int stride)
{
    for (int i = 0; i < stride; ++i)
        y[i] = 0.0;
    for (int j = 0; j < inputs; ++j)
    {
        const double* column = columns + static_cast<std::size_t> (j) * static_cast<std::size_t> (stride);
        const double xj = x[j];
#pragma GCC ivdep
        for (int i = 0; i < stride; ++i)
            y[i] += column[i] * xj;
    }
}
} // namespace

LinearMap::LinearMap (int outputs, int inputs, const std::vector<double>& rowMajor)
    : outCount (outputs), inCount (inputs), stride ((outputs + 3) / 4 * 4),
      columns (static_cast<std::size_t> (stride) * static_cast<std::size_t> (inputs), 0.0)
{
    for (int j = 0; j < inputs; ++j)
        for (int i = 0; i < outputs; ++i)
            columns[static_cast<std::size_t> (j) * static_cast<std::size_t> (stride) + static_cast<std::size_t> (i)] =
                rowMajor[static_cast<std::size_t> (i) * static_cast<std::size_t> (inputs) + static_cast<std::size_t> (j)];
}

void LinearMap::apply (const double* x, double* y) const
{
    // y must have room for the padded outputs; callers size their buffers with paddedSize.
    accumulateColumns (columns.data(), x, inCount, y, stride);
}

std::vector<double> LinearMap::multiply (const std::vector<double>& left, const std::vector<double>& right,
                                         int outputs, int k, int inputs)
{
    std::vector<double> result (static_cast<std::size_t> (outputs) * static_cast<std::size_t> (inputs), 0.0);
    for (int i = 0; i < outputs; ++i)
        for (int l = 0; l < k; ++l)
        {
            auto a = left[static_cast<std::size_t> (i) * static_cast<std::size_t> (k) + static_cast<std::size_t> (l)];
            if (a == 0.0)
                continue;
            const auto* row = right.data() + static_cast<std::size_t> (l) * static_cast<std::size_t> (inputs);
            auto* out = result.data() + static_cast<std::size_t> (i) * static_cast<std::size_t> (inputs);
            for (int j = 0; j < inputs; ++j)
                out[j] += a * row[j];
        }
    return result;
}
