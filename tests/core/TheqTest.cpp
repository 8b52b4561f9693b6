/*
 * Checks theq, which solves n×n systems whose entry at row i, column k is t[|i-k|] + h[i+k], by
 * comparing its answer with a dense Gaussian elimination of the same matrix built element by
 * element. Orders from 1 to 66 share one TheqWork made for the largest. A second test checks that
 * an all-zero matrix makes theq return -1, and that a small leading entry does so only against a
 * large enough sixth argument, returning 0 otherwise.
 */
#include "engine/Theq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Dense Gaussian elimination with partial pivoting, for reference.
std::vector<double> solve (std::vector<std::vector<double>> a, std::vector<double> b)
{
    const auto n = b.size();
    for (std::size_t c = 0; c < n; ++c)
    {
        auto pivot = c;
        for (auto r = c + 1; r < n; ++r)
            if (std::fabs (a[r][c]) > std::fabs (a[pivot][c]))
                pivot = r;
        // Row swaps must be applied to b as well, or the right-hand side would no longer match its
        // rows.
        std::swap (a[c], a[pivot]);
        std::swap (b[c], b[pivot]);
        for (auto r = c + 1; r < n; ++r)
        {
            auto f = a[r][c] / a[c][c];
            for (auto k = c; k < n; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x (n);
    // Counts i from n-1 down to 0; testing i-- > 0 before the body runs keeps the unsigned index
    // from wrapping below zero.
    for (auto i = n; i-- > 0;)
    {
        auto s = b[i];
        for (auto k = i + 1; k < n; ++k)
            s -= a[i][k] * x[k];
        x[i] = s / a[i][i];
    }
    return x;
}
} // namespace

TEST (Theq, SolvesToeplitzPlusHankelSystems)
{
    // One work space for all sizes, largest first, as an analysis reuses it frame after frame.
    TheqWork work (66);
    // Sizes 1 and 2 are the smallest cases; 66 after the small ones and then 65 check that the
    // shared work space still serves after shrinking and growing again within its capacity.
    for (int n : { 66, 25, 8, 3, 2, 1, 66, 65 })
    {
        SCOPED_TRACE (n);
        std::vector<double> t (static_cast<std::size_t> (n)), h (static_cast<std::size_t> (2 * n - 1)), b (t.size());
        for (int i = 0; i < n; ++i)
            t[static_cast<std::size_t> (i)] = (i == 0 ? 4.0 : 0.0) + std::exp (-0.3 * i) * std::cos (0.5 * i);
        for (int i = 0; i < 2 * n - 1; ++i)
            h[static_cast<std::size_t> (i)] = 0.3 * std::exp (-0.2 * i) * std::sin (0.7 * i + 0.2);
        for (int i = 0; i < n; ++i)
            b[static_cast<std::size_t> (i)] = std::cos (1.3 * i + n) + 0.1 * i;

        std::vector<std::vector<double>> dense (t.size(), std::vector<double> (t.size()));
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
                dense[static_cast<std::size_t> (i)][static_cast<std::size_t> (k)] =
                    t[static_cast<std::size_t> (std::abs (i - k))] + h[static_cast<std::size_t> (i + k)];
        auto expected = solve (dense, b);

        std::vector<double> a (t.size());
        ASSERT_EQ (theq (t.data(), h.data(), a.data(), b.data(), n, -1.0, work), 0);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR (a[i], expected[i], 1e-10);
    }
}

TEST (Theq, SingularPivotIsReported)
{
    TheqWork work (3);
    std::vector<double> t { 0.0, 0.0, 0.0 }, h (5, 0.0), b { 1.0, 1.0, 1.0 }, a (3);
    EXPECT_EQ (theq (t.data(), h.data(), a.data(), b.data(), 3, -1.0, work), -1);
    // A nearly singular leading block fails against a larger floor only.
    std::vector<double> t2 { 1e-4, 0.0, 0.0 }, h2 (5, 0.0);
    EXPECT_EQ (theq (t2.data(), h2.data(), a.data(), b.data(), 3, 1e-6, work), -1);
    EXPECT_EQ (theq (t2.data(), h2.data(), a.data(), b.data(), 3, 1e-12, work), 0);
}
