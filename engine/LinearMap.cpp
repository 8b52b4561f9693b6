/*
 * Applies a fixed matrix to a vector, and multiplies two matrices, so that every output's sum runs
 * in a fixed order whichever instruction-set clone runs. The constructor transposes a row-major
 * matrix into columns padded to whole blocks of outputs. apply() streams those columns through
 * accumulateColumns, one input's column at a time. multiply() zeroes its result and passes it to
 * multiplyMatrices, which walks k in panels. In each panel, row groups and column tiles load their
 * partial sums from result, add to them, and store them back.
 */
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
void accumulateColumns (const double* __restrict columns, const double* __restrict x, int inputs, double* __restrict y,
                        int stride)
{
    auto* out = reinterpret_cast<Lanes*> (y);
    // Blocks of laneCount outputs; stride is a whole multiple of laneCount, so no block is
    // partial. With 13 outputs, stride is 16 and blocks is 2, and both blocks go through the
    // single-block loop below.
    const int blocks = stride / laneCount;
    const auto step = static_cast<std::size_t> (stride / laneCount);
    const auto* base = reinterpret_cast<const Lanes*> (columns);
    int i = 0;
    // Four blocks of outputs stay in registers while the columns stream past.
    for (; i + 4 <= blocks; i += 4)
    {
        Lanes s0 {}, s1 {}, s2 {}, s3 {};
        const Lanes* column = base + i;
        // column advances by one column's worth of lanes, so column[0 ... 3] are the same four
        // output blocks read for input j.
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
    // The leftover blocks add their inputs in the same j order as the unrolled loop, so an
    // output's value does not depend on which loop produced it.
    for (; i < blocks; ++i)
    {
        Lanes s0 {};
        const Lanes* column = base + i;
        for (int j = 0; j < inputs; ++j, column += step)
            s0 += column[0] * x[j];
        out[i] = s0;
    }
}
// The product is built in panels of k: every output keeps adding its products in the order of k,
// one rounded product after another, and its partial sum waits in result between panels.
constexpr int panelDepth = 64;

// Four doubles: one AVX2 register, two SSE2 ones.
using ProductLanes = Lanes4;
constexpr int productLaneCount = sizeof (ProductLanes) / sizeof (double);

// R (1 or 4) rows by C (1 or 2) vectors of outputs over the panel's rows l0 ... l1 - 1 of right,
// in registers: eight independent sums keep both adders busy.
template <int R, int C>
__attribute__ ((always_inline)) inline void multiplyTile (const double* __restrict left, std::size_t k,
                                                          const double* __restrict right, std::size_t stride,
                                                          double* __restrict result, int l0, int l1)
{
    // Address of lane group c (four columns) in row r of a matrix whose rows are stride doubles
    // apart.
    auto at = [stride] (double* p, int r, int c)
    {
        return reinterpret_cast<ProductLanes*> (p + static_cast<std::size_t> (r) * stride
                                                + static_cast<std::size_t> (c * productLaneCount));
    };
    // The tile resumes from the partial sums that earlier panels left in result; accumulators that
    // the tile's shape does not use start at zero and are never stored.
    ProductLanes s0 = *at (result, 0, 0), s1 {}, s2 {}, s3 {}, t0 {}, t1 {}, t2 {}, t3 {};
    if constexpr (R == 4)
    {
        s1 = *at (result, 1, 0);
        s2 = *at (result, 2, 0);
        s3 = *at (result, 3, 0);
    }
    if constexpr (C == 2)
    {
        t0 = *at (result, 0, 1);
        if constexpr (R == 4)
        {
            t1 = *at (result, 1, 1);
            t2 = *at (result, 2, 1);
            t3 = *at (result, 3, 1);
        }
    }
    // Each l adds one product per output, in increasing l, so across all panels every output sums
    // l = 0 ... k - 1 in order.
    for (int l = l0; l < l1; ++l)
    {
        const auto ul = static_cast<std::size_t> (l);
        const auto* row = right + ul * stride;
        // Four consecutive columns of row l; w holds the next four when C is 2.
        const ProductLanes v = *reinterpret_cast<const ProductLanes*> (row);
        ProductLanes w {};
        if constexpr (C == 2)
            w = *reinterpret_cast<const ProductLanes*> (row + productLaneCount);
        const double a0 = left[ul];
        s0 += a0 * v;
        if constexpr (C == 2)
            t0 += a0 * w;
        if constexpr (R == 4)
        {
            // Rows of left are k apart, so a1 to a3 are rows 1 to 3 at the same l.
            const double a1 = left[k + ul], a2 = left[2 * k + ul], a3 = left[3 * k + ul];
            s1 += a1 * v;
            s2 += a2 * v;
            s3 += a3 * v;
            if constexpr (C == 2)
            {
                t1 += a1 * w;
                t2 += a2 * w;
                t3 += a3 * w;
            }
        }
    }
    *at (result, 0, 0) = s0;
    if constexpr (R == 4)
    {
        *at (result, 1, 0) = s1;
        *at (result, 2, 0) = s2;
        *at (result, 3, 0) = s3;
    }
    if constexpr (C == 2)
    {
        *at (result, 0, 1) = t0;
        if constexpr (R == 4)
        {
            *at (result, 1, 1) = t1;
            *at (result, 2, 1) = t2;
            *at (result, 3, 1) = t3;
        }
    }
}

// R rows of outputs over one panel.
template <int R>
__attribute__ ((always_inline)) inline void multiplyRows (const double* __restrict left, std::size_t k,
                                                          const double* __restrict right, int inputs,
                                                          double* __restrict result, int l0, int l1)
{
    const auto stride = static_cast<std::size_t> (inputs);
    int j = 0;
    // Columns go eight at a time, then four, then one by one. With 11 inputs, columns 0 to 7 take
    // one C = 2 tile, and 8, 9 and 10 go to the scalar loop, since 8 + 4 exceeds 11.
    for (; j + 2 * productLaneCount <= inputs; j += 2 * productLaneCount)
        multiplyTile<R, 2> (left, k, right + j, stride, result + j, l0, l1);
    for (; j + productLaneCount <= inputs; j += productLaneCount)
        multiplyTile<R, 1> (left, k, right + j, stride, result + j, l0, l1);
    // The scalar tail adds its products in the same l order as the tiles.
    for (; j < inputs; ++j)
        for (int r = 0; r < R; ++r)
        {
            double sum = result[static_cast<std::size_t> (r) * stride + static_cast<std::size_t> (j)];
            for (int l = l0; l < l1; ++l)
                sum += left[static_cast<std::size_t> (r) * k + static_cast<std::size_t> (l)]
                       * right[static_cast<std::size_t> (l) * stride + static_cast<std::size_t> (j)];
            result[static_cast<std::size_t> (r) * stride + static_cast<std::size_t> (j)] = sum;
        }
}

// Built for instruction sets without fused multiply-add, so products round as in plain code.
// result starts at zero.
PARLUNE_AVX2_CLONES
void multiplyMatrices (const double* __restrict left, const double* __restrict right, double* __restrict result,
                       int outputs, int k, int inputs)
{
    const auto depth = static_cast<std::size_t> (k);
    // With k = 130 the panels are l = 0 ... 63, 64 ... 127 and 128 ... 129; each panel visits
    // every output before the next panel begins.
    for (int l0 = 0; l0 < k; l0 += panelDepth)
    {
        const int l1 = std::min (k, l0 + panelDepth);
        int i = 0;
        // Rows go four at a time, then one by one: 6 outputs give one four-row group and two
        // single rows.
        for (; i + 4 <= outputs; i += 4)
            multiplyRows<4> (left + static_cast<std::size_t> (i) * depth, depth, right, inputs,
                             result + static_cast<std::size_t> (i) * static_cast<std::size_t> (inputs), l0, l1);
        for (; i < outputs; ++i)
            multiplyRows<1> (left + static_cast<std::size_t> (i) * depth, depth, right, inputs,
                             result + static_cast<std::size_t> (i) * static_cast<std::size_t> (inputs), l0, l1);
    }
}
} // namespace

// Columns are stride long so that each one starts on a whole block; with 13 outputs, stride = (13
// + 7) / 8 * 8 = 16.
LinearMap::LinearMap (int outputs, int inputs, const std::vector<double>& rowMajor)
    : outCount (outputs)
    , inCount (inputs)
    , stride ((outputs + laneCount - 1) / laneCount * laneCount)
    , columns (static_cast<std::size_t> (stride) * static_cast<std::size_t> (inputs))
{
    for (int j = 0; j < inputs; ++j)
        for (int i = 0; i < outputs; ++i)
            columns[static_cast<std::size_t> (j) * static_cast<std::size_t> (stride) + static_cast<std::size_t> (i)] =
                rowMajor[static_cast<std::size_t> (i) * static_cast<std::size_t> (inputs)
                         + static_cast<std::size_t> (j)];
}

void LinearMap::apply (const double* x, double* y) const
{
    // y must have room for the padded outputs; callers size their buffers with paddedSize.
    accumulateColumns (columns.data(), x, inCount, y, stride);
}

std::vector<double> LinearMap::multiply (const std::vector<double>& left, const std::vector<double>& right, int outputs,
                                         int k, int inputs)
{
    // Zeroed because every tile adds to what result already holds.
    std::vector<double> result (static_cast<std::size_t> (outputs) * static_cast<std::size_t> (inputs), 0.0);
    multiplyMatrices (left.data(), right.data(), result.data(), outputs, k, inputs);
    return result;
}
