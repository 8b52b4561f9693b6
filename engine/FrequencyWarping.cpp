#include "engine/FrequencyWarping.h"

#include <algorithm>

namespace
{
// One input value into the recursions' state g (m2 + 1 values); d is scratch of the same size.
inline void cepstrumStep (double x, double* g, double* d, int m2, double a, double b)
{
    d[0] = g[0];
    g[0] = x + a * d[0];
    if (m2 >= 1)
    {
        d[1] = g[1];
        g[1] = b * d[0] + a * d[1];
    }
    for (int k = 2; k <= m2; ++k)
    {
        d[k] = g[k];
        g[k] = d[k - 1] + a * (d[k] - g[k - 1]);
    }
}

inline void sequenceStep (double x, double* g, double* d, int m2, double a, double)
{
    d[0] = g[0];
    g[0] = x;
    for (int k = 1; k <= m2; ++k)
    {
        d[k] = g[k];
        g[k] = d[k - 1] + a * (d[k] - g[k - 1]);
    }
}

using Step = void (*) (double, double*, double*, int, double, double);
} // namespace

void warp_cepstrum (const double* c1, int m1, double* c2, int m2, double a, double* work)
{
    auto* g = work;
    auto* d = work + m2 + 1;
    std::fill (g, g + m2 + 1, 0.0);
    auto b = 1.0 - a * a;
    for (int i = m1; i >= 0; --i)
        cepstrumStep (c1[i], g, d, m2, a, b);
    std::copy (g, g + m2 + 1, c2);
}

void warp_sequence (const double* c1, int m1, double* c2, int m2, double a, double* work)
{
    auto* g = work;
    auto* d = work + m2 + 1;
    std::fill (g, g + m2 + 1, 0.0);
    for (int i = m1; i >= 0; --i)
        sequenceStep (c1[i], g, d, m2, a, 0.0);
    std::copy (g, g + m2 + 1, c2);
}

std::vector<double> warp_matrix (WarpFunction warp, int m1, int m2, double a)
{
    auto rows = static_cast<std::size_t> (m2 + 1);
    auto cols = static_cast<std::size_t> (m1 + 1);
    std::vector<double> matrix (rows * cols);
    std::vector<double> work (2 * rows, 0.0);

    // A unit input at j is one step from rest followed by j steps of zero input, so column j + 1
    // is column j taken one zero-input step further: the same operations in the same order as
    // warping each unit vector on its own, in linear instead of quadratic time.
    const Step step = warp == warp_cepstrum ? cepstrumStep : warp == warp_sequence ? sequenceStep : nullptr;
    if (step != nullptr)
    {
        auto* g = work.data();
        auto* d = work.data() + rows;
        const double b = 1.0 - a * a;
        for (std::size_t j = 0; j < cols; ++j)
        {
            step (j == 0 ? 1.0 : 0.0, g, d, m2, a, b);
            for (std::size_t i = 0; i < rows; ++i)
                matrix[i * cols + j] = g[i];
        }
        return matrix;
    }

    std::vector<double> unit (cols, 0.0), out (rows);
    for (std::size_t j = 0; j < cols; ++j)
    {
        unit[j] = 1.0;
        // Inputs above j are zero and leave the recursion's state at zero.
        warp (unit.data(), static_cast<int> (j), out.data(), m2, a, work.data());
        unit[j] = 0.0;
        for (std::size_t i = 0; i < rows; ++i)
            matrix[i * cols + j] = out[i];
    }
    return matrix;
}
