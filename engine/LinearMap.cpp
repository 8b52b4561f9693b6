#include "engine/LinearMap.h"
#include "engine/VectorLanes.h"

#include <algorithm>

namespace
{
using Lanes = Lanes8;
constexpr int laneCount = sizeof (Lanes) / sizeof (double);

// One accumulator per output, so every output's sum runs in the same order whatever the
// instruction set.
PARLUNE_WIDE_CLONES
void accumulateColumns (const double* __restrict columns, const double* __restrict x, int inputs,
                        double* __restrict y, int stride)
{
    auto* out = reinterpret_cast<Lanes*> (y);
    const int blocks = stride / laneCount;
    const auto step = static_cast<std::size_t> (stride / laneCount);
    const auto* base = reinterpret_cast<const Lanes*> (columns);
    int i = 0;
    // Four blocks of outputs stay in registers while the columns stream past.
    for (; i + 4 <= blocks; i += 4)
    {
        Lanes s0 {}, s1 {}, s2 {}, s3 {};
        const Lanes* column = base + i;
        for (int j = 0; j < inputs; ++j, column += step)
        {
            const double xj = x[j];
            s0 += column[0] * xj;
            s1 += column[1] * xj;
            s2 += column[2] * xj;
            s3 += column[3] * xj;
        }
        out[i] = s0;
        out[i + 1] = s1;
        out[i + 2] = s2;
        out[i + 3] = s3;
    }
    for (; i < blocks; ++i)
    {
        Lanes s0 {};
        const Lanes* column = base + i;
        for (int j = 0; j < inputs; ++j, column += step)
            s0 += column[0] * x[j];
        out[i] = s0;
    }
}
// R rows of left times right: the R result rows stay in cache while the rows of right stream past
// once, and every output still sums its products in the order of k, one rounded product after
// another. result starts at zero.
template <int R>
__attribute__ ((always_inline, optimize ("fp-contract=off"))) inline void multiplyRows (const double* __restrict left, const double* __restrict right,
                                                          double* __restrict result, int k, int inputs)
{
    const int wide = inputs / laneCount * laneCount;
    const auto stride = static_cast<std::size_t> (inputs);
    for (int l = 0; l < k; ++l)
    {
        double a[R];
        for (int r = 0; r < R; ++r)
            a[r] = left[static_cast<std::size_t> (r) * static_cast<std::size_t> (k) + static_cast<std::size_t> (l)];
        const double* row = right + static_cast<std::size_t> (l) * stride;
        for (int j = 0; j < wide; j += laneCount)
        {
            const Lanes v = *reinterpret_cast<const Lanes*> (row + j);
            for (int r = 0; r < R; ++r)
                *reinterpret_cast<Lanes*> (result + static_cast<std::size_t> (r) * stride + static_cast<std::size_t> (j)) += a[r] * v;
        }
        for (int j = wide; j < inputs; ++j)
            for (int r = 0; r < R; ++r)
                result[static_cast<std::size_t> (r) * stride + static_cast<std::size_t> (j)] += a[r] * row[j];
    }
}

// Products are never fused into the sums (the AVX-512 clone could fuse them), so they round as
// in plain code.
PARLUNE_WIDE_CLONES __attribute__ ((optimize ("fp-contract=off")))
void multiplyMatrices (const double* __restrict left, const double* __restrict right, double* __restrict result,
                       int outputs, int k, int inputs)
{
    int i = 0;
    for (; i + 4 <= outputs; i += 4)
        multiplyRows<4> (left + static_cast<std::size_t> (i) * static_cast<std::size_t> (k), right,
                         result + static_cast<std::size_t> (i) * static_cast<std::size_t> (inputs), k, inputs);
    for (; i < outputs; ++i)
        multiplyRows<1> (left + static_cast<std::size_t> (i) * static_cast<std::size_t> (k), right,
                         result + static_cast<std::size_t> (i) * static_cast<std::size_t> (inputs), k, inputs);
}
} // namespace

LinearMap::LinearMap (int outputs, int inputs, const std::vector<double>& rowMajor)
    : outCount (outputs), inCount (inputs), stride ((outputs + laneCount - 1) / laneCount * laneCount),
      columns (static_cast<std::size_t> (stride) * static_cast<std::size_t> (inputs))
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
    multiplyMatrices (left.data(), right.data(), result.data(), outputs, k, inputs);
    return result;
}
