/*
 * Checks the GMM mapping in three ways: which mixture selectMixture picks for a joint vector, the
 * per-mixture terms gmm_load derives from weights and covariances, and the regression convert
 * applies frame by frame. Each test builds mixture values through testsupport::gmmValues and wraps
 * them in a buffer. It hands that buffer to GMMMAP, with a delta window, or to gmm_load, and
 * checks that the status or error is 0 before asking anything. CapturedLines keeps the diagnostics
 * out of the test output.
 */
#include "tests/support/QuietDiagnostics.h"
#include "tests/support/TestModels.h"

#include "engine/GmmMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::Mixture;

namespace
{
// Builds a joint vector of 2 * order entries, all equal to value. A mean set alike in every
// dimension then sits at the same distance from x in each of them.
std::vector<double> joint (int order, double value)
{
    return std::vector<double> (static_cast<std::size_t> (2 * order), value);
}
} // namespace

TEST (GmmMap, SelectionTakesTheBestScoreAndTheLowestIndexOnTies)
{
    testsupport::CapturedLines quiet;
    const int order = 2;
    struct Case
    {
        const char* name;
        std::vector<double> means; // per mixture, all dimensions alike
        std::vector<double> weights;
        double x;
        int expected;
    };
    // With equal weights the score falls with distance to the mean, so 1.1 picks mean 1.0 over 0.0
    // and 2.0. Two equal best scores give the lower index, as in the second and third cases. A
    // zero weight loses even at distance zero. Between means 0 and 2, both at distance 1 from x,
    // the larger weight 0.8 wins.
    const Case cases[] = {
        { "nearest mean", { 0.0, 1.0, 2.0 }, { 1, 1, 1 }, 1.1, 1 },
        { "tie keeps the lowest", { 1.0, 0.0, 1.0 }, { 1, 1, 1 }, 1.0, 0 },
        { "tie between later mixtures", { 5.0, 1.0, 1.0 }, { 1, 1, 1 }, 1.0, 1 },
        { "zero weight never wins", { 1.0, 0.0 }, { 0, 1 }, 1.0, 1 },
        { "weight decides between equal distances", { 0.0, 2.0 }, { 0.2, 0.8 }, 1.0, 1 },
    };
    auto window = testsupport::wrapped (testsupport::deltaWindow());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The lambda is called per mixture and per dimension. It ignores the dimension, so every
        // dimension of mixture m shares its weight and mean.
        auto values = testsupport::gmmValues (order, static_cast<int> (c.means.size()),
                                             [&] (int m, int)
                                             {
                                                 Mixture mix;
                                                 mix.weight = c.weights[static_cast<std::size_t> (m)];
                                                 mix.meanX = c.means[static_cast<std::size_t> (m)];
                                                 return mix;
                                             });
        auto buffer = testsupport::wrapped (values);
        // A fresh map is built for each case, since each case has its own mixture count.
        GMMMAP map (order, 3, buffer.data, window.data);
        ASSERT_EQ (map.status(), 0);
        auto x = joint (order, c.x);
        EXPECT_EQ (map.selectMixture (x.data()), c.expected);
    }
}

TEST (GmmMap, DerivedQuantities)
{
    testsupport::CapturedLines quiet;
    const int order = 1;
    auto values = testsupport::gmmValues (order, 2,
                                         [] (int m, int i)
                                         {
                                             Mixture mix;
                                             mix.weight = m == 0 ? 0.5 : 0.0;
                                             mix.varX = 4.0;
                                             mix.covYX = 2.0;
                                             mix.varY = i == 0 ? 3.0
                                                               : 1.0; // conditional variance 3 - 1 = 2, and 1 - 1 = 0
                                             return mix;
                                         });
    auto buffer = testsupport::wrapped (values);
    int error = -1;
    auto p = gmm_load (buffer.data, 2, 2, error);
    ASSERT_EQ (error, 0);
    // The term is the log weight less half the log determinant of the diagonal X covariance. Over
    // 2 * order = 2 dimensions of variance 4 this is log 0.5 - 0.5 * 2 * log 4.
    EXPECT_DOUBLE_EQ (p->weightTerm[0], std::log (0.5) - 0.5 * 2.0 * std::log (4.0));
    // A zero weight has no finite log, so its term is pinned at -1e38, far below any score a
    // weighted mixture reaches.
    EXPECT_EQ (p->weightTerm[1], -1e38);
    EXPECT_DOUBLE_EQ (p->inverseVarX[0], 0.25);
    // Regression is covYX / varX = 2 / 4, and inverseVarX is 1 / 4.
    EXPECT_DOUBLE_EQ (p->regression[0], 0.5);
    // Precision is the inverse of the conditional variance varY - covYX^2 / varX, which is 1 / 2
    // for dimension 0. Dimension 1 has conditional variance 0 and is held at 1e38.
    EXPECT_DOUBLE_EQ (p->conditionalPrecision[0], 0.5);
    EXPECT_EQ (p->conditionalPrecision[1], 1e38);
}

TEST (GmmMap, ConversionRegressesAndDelaysTheEstimate)
{
    testsupport::CapturedLines quiet;
    const int order = 2;
    // y = 2 (x - 1) + 3 on the static part, a steady delta of 0: a constant input gives the
    // constant 2 (x - 1) + 3 once the generator has filled.
    auto values = testsupport::gmmValues (order, 1,
                                         [&] (int, int i)
                                         {
                                             Mixture mix;
                                             mix.meanX = i < order ? 1.0 : 0.0;
                                             mix.meanY = i < order ? 3.0 : 0.0;
                                             mix.varX = 1.0;
                                             // The regression slope is 2 on the static dimensions
                                             // and 0 on the delta ones. Conditional variances are
                                             // 4.5 - 4 = 0.5 on the static part and 1 on the delta
                                             // part.
                                             mix.covYX = i < order ? 2.0 : 0.0;
                                             mix.varY = i < order ? 4.5 : 1.0;
                                             return mix;
                                         });
    auto buffer = testsupport::wrapped (values);
    auto window = testsupport::wrapped (testsupport::deltaWindow());
    GMMMAP map (order, 3, buffer.data, window.data);
    ASSERT_EQ (map.status(), 0);
    // x holds 2.5 in both static dimensions and 0 in the delta part. out is pre-filled with -7 to
    // show which elements convert writes.
    std::vector<double> x { 2.5, 2.5, 0.0, 0.0 }, out (order + 1, -7.0);
    for (int step = 0; step < 10; ++step)
    {
        map.convert (0, x.data(), out.data());
        EXPECT_EQ (out[0], -7.0); // element 0 is not written
        // With slope 2, x = 2.5 maps to 3 + 2 * (2.5 - 1) = 6. The first four calls give 0 while
        // the generator fills its delay.
        if (step < 4)
            EXPECT_EQ (out[1], 0.0) << step;
        else
            EXPECT_NEAR (out[1], 6.0, 1e-12) << step;
    }
}
