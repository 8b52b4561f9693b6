#include "engine/LinearMap.h"

#include <algorithm>

namespace
{
using Lanes = double __attribute__ ((vector_size (64), aligned (8)));
constexpr int laneCount = sizeof (Lanes) / sizeof (double);

// One accumulator per output, so every output's sum runs in the same order whatever the
// instruction set.
__attribute__ ((target_clones ("avx512f", "avx2", "default")))
void accumulateColumns (const double* __restrict columns, const double* __restrict x, int inputs,
                        double* __restrict y, int stride)
{
    auto* out = reinterpret_cast<Lanes*> (y);
    const int blocks = stride / laneCount;
    for (int i = 0; i < blocks; ++i)
        out[i] = Lanes {};
    for (int j = 0; j < inputs; ++j)
    {
        const auto* column = reinterpret_cast<const Lanes*> (columns + static_cast<std::size_t> (j) * static_cast<std::size_t> (stride));
        const double xj = x[j];
        for (int i = 0; i < blocks; ++i)
            out[i] += column[i] * xj;
    }
}
} // namespace

LinearMap::LinearMap (int outputs, int inputs, const std::vector<double>& rowMajor)
    : outCount (outputs), inCount (inputs), stride ((outputs + laneCount - 1) / laneCount * laneCount),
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
