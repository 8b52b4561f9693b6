/*
 * Checks the cepstral frequency warping routines. warp_cepstrum is compared with the SPTK freqt
 * command run through testsupport::Run. Both warp_cepstrum and warp_sequence are checked against
 * warp_matrix: the matrix times a vector must match a direct call, and each matrix column must
 * equal the warp of the matching unit vector exactly. Finally, warp_sequence with alpha 0 must
 * copy the input and zero-fill the rest. Each call takes input order m1, output order m2, alpha
 * and a work array twice the output length.
 */
#include "tests/support/SptkReference.h"

#include "engine/FrequencyWarping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST (FrequencyWarping, CepstrumWarpingMatchesReference)
{
    struct Case
    {
        int m1, m2;
        double alpha;
    };
    // Cases shrink and grow the order with opposite alphas, reduce a longer input, and keep the
    // order with alpha 0.
    for (auto c : { Case { 256, 24, 0.41999998688697815 }, Case { 24, 256, -0.41999998688697815 },
                    Case { 512, 65, 0.5 }, Case { 10, 10, 0.0 } })
    {
        SCOPED_TRACE (c.m1);
        std::vector<double> c1 (static_cast<std::size_t> (c.m1 + 1));
        for (std::size_t i = 0; i < c1.size(); ++i)
            c1[i] = 1.0 / (1.0 + i) * ((i % 2) ? -1.0 : 1.0);
        // Both the warp and the reference run receive these same converted values.
        c1 = testsupport::asFloat (c1);

        std::vector<double> c2 (static_cast<std::size_t> (c.m2 + 1)), work (2 * c2.size());
        warp_cepstrum (c1.data(), c.m1, c2.data(), c.m2, c.alpha, work.data());

        char alpha[64];
        // 17 significant digits let the command read back exactly the same double.
        std::snprintf (alpha, sizeof alpha, "%.17g", c.alpha);
        testsupport::Run run;
        auto reference = run (
            "freqt -m " + std::to_string (c.m1) + " -M " + std::to_string (c.m2) + " -a 0 -A " + alpha, c1);
        ASSERT_EQ (reference.size(), c2.size());
        for (std::size_t i = 0; i < c2.size(); ++i)
            EXPECT_NEAR (c2[i], reference[i], 1e-6 * (1.0 + std::fabs (reference[i])));
    }
}

TEST (FrequencyWarping, MatrixFormEqualsRecursion)
{
    const int m1 = 40, m2 = 30;
    std::vector<double> c1 (m1 + 1);
    for (int i = 0; i <= m1; ++i)
        c1[static_cast<std::size_t> (i)] = std::sin (0.7 * i) + 0.1;
    for (auto warp : { &warp_cepstrum, &warp_sequence })
    {
        // The matrix is row-major, (m2 + 1) rows by (m1 + 1) columns, as the indexing below uses.
        auto matrix = warp_matrix (warp, m1, m2, 0.42);
        std::vector<double> direct (m2 + 1), work (2 * (m2 + 1));
        warp (c1.data(), m1, direct.data(), m2, 0.42, work.data());
        for (int i = 0; i <= m2; ++i)
        {
            double viaMatrix = 0.0;
            for (int j = 0; j <= m1; ++j)
                viaMatrix += matrix[static_cast<std::size_t> (i * (m1 + 1) + j)] * c1[static_cast<std::size_t> (j)];
            EXPECT_NEAR (viaMatrix, direct[static_cast<std::size_t> (i)], 1e-12);
        }
    }
}

TEST (FrequencyWarping, MatrixColumnsAreTheWarpedUnitVectorsExactly)
{
    struct Case
    {
        int m1, m2;
        double alpha;
    };
    // Cases include order 0 on either side, equal small orders, large reductions and expansions,
    // and an alpha rounded to float.
    for (auto c : { Case { 0, 0, 0.42 }, Case { 0, 5, 0.42 }, Case { 7, 0, -0.3 }, Case { 1, 1, 0.5 },
                    Case { 200, 24, 0.5 }, Case { 24, 200, -0.5 }, Case { 128, 48, static_cast<float> (0.42) } })
        for (auto warp : { &warp_cepstrum, &warp_sequence })
        {
            SCOPED_TRACE (std::to_string (c.m1) + " -> " + std::to_string (c.m2)
                          + (warp == &warp_cepstrum ? " cepstrum" : " sequence"));
            const auto rows = static_cast<std::size_t> (c.m2 + 1), cols = static_cast<std::size_t> (c.m1 + 1);
            auto matrix = warp_matrix (warp, c.m1, c.m2, c.alpha);
            ASSERT_EQ (matrix.size(), rows * cols);
            std::vector<double> unit (cols, 0.0), out (rows), work (2 * rows);
            for (std::size_t j = 0; j < cols; ++j)
            {
                unit[j] = 1.0;
                warp (unit.data(), c.m1, out.data(), c.m2, c.alpha, work.data());
                unit[j] = 0.0;
                for (std::size_t i = 0; i < rows; ++i)
                    ASSERT_EQ (matrix[i * cols + j], out[i]) << "row " << i << " column " << j;
            }
        }
}

TEST (FrequencyWarping, SequenceWarpingWithZeroAlphaIsTheIdentity)
{
    std::vector<double> c1 { 3.0, -1.0, 0.5, 0.25 }, c2 (6), work (12);
    // With alpha 0 the four coefficients are copied and orders 4 and 5 are zero-filled.
    warp_sequence (c1.data(), 3, c2.data(), 5, 0.0, work.data());
    EXPECT_EQ (c2, (std::vector<double> { 3.0, -1.0, 0.5, 0.25, 0.0, 0.0 }));
}
