#include "engine/LinearMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Values with full 53-bit mantissas, so a product that skipped its rounding would show.
std::vector<double> filled (int n, unsigned seed)
{
    std::vector<double> v (static_cast<std::size_t> (n));
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Some exact zeros, which the product may skip.
        v[i] = (seed >> 4) % 7 == 0 ? 0.0 : std::sin (0.7 * static_cast<double> (i) + seed % 1000);
    }
    return v;
}
} // namespace

TEST (LinearMap, ProductEqualsPlainSumsInOrder)
{
    struct Shape
    {
        int outputs, k, inputs;
    };
    // Row counts around the four-row blocks, input counts around the eight-wide vectors.
    for (auto s : { Shape { 1, 1, 1 }, Shape { 3, 5, 7 }, Shape { 4, 9, 8 }, Shape { 5, 17, 9 }, Shape { 9, 33, 16 },
                    Shape { 61, 513, 513 }, Shape { 513, 513, 61 }, Shape { 8, 1, 23 } })
    {
        SCOPED_TRACE (std::to_string (s.outputs) + "x" + std::to_string (s.k) + "x" + std::to_string (s.inputs));
        auto left = filled (s.outputs * s.k, 1), right = filled (s.k * s.inputs, 2);
        auto product = LinearMap::multiply (left, right, s.outputs, s.k, s.inputs);
        ASSERT_EQ (product.size(), static_cast<std::size_t> (s.outputs * s.inputs));
        for (int i = 0; i < s.outputs; ++i)
            for (int j = 0; j < s.inputs; ++j)
            {
                // Each product rounded on its own, then added in the order of k.
                volatile double sum = 0.0;
                for (int l = 0; l < s.k; ++l)
                {
                    volatile double term = left[static_cast<std::size_t> (i * s.k + l)]
                                           * right[static_cast<std::size_t> (l * s.inputs + j)];
                    sum = sum + term;
                }
                ASSERT_EQ (product[static_cast<std::size_t> (i * s.inputs + j)], sum) << "output " << i << ", " << j;
            }
    }
}
