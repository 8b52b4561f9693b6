#include "engine/Theq.h"

#include <cmath>

namespace
{
constexpr double defaultDeterminantFloor = 1e-6;

// 2 x 2 blocks stored row-major as m[0] m[1] / m[2] m[3].
struct Block
{
    double m[4];
};

Block load (const double* p) { return { { p[0], p[1], p[2], p[3] } }; }

void store (double* p, const Block& b)
{
    p[0] = b.m[0];
    p[1] = b.m[1];
    p[2] = b.m[2];
    p[3] = b.m[3];
}

Block mul (const Block& a, const Block& b)
{
    return { { a.m[0] * b.m[0] + a.m[1] * b.m[2], a.m[0] * b.m[1] + a.m[1] * b.m[3],
               a.m[2] * b.m[0] + a.m[3] * b.m[2], a.m[2] * b.m[1] + a.m[3] * b.m[3] } };
}

Block add (const Block& a, const Block& b)
{
    return { { a.m[0] + b.m[0], a.m[1] + b.m[1], a.m[2] + b.m[2], a.m[3] + b.m[3] } };
}

// K B K with K the exchange [[0 1] [1 0]].
Block exchange (const Block& b) { return { { b.m[3], b.m[2], b.m[1], b.m[0] } }; }

bool inverse (const Block& b, double eps, Block& out)
{
    auto det = b.m[0] * b.m[3] - b.m[1] * b.m[2];
    if (std::fabs (det) < eps)
        return false;
    out = { { b.m[3] / det, -b.m[1] / det, -b.m[2] / det, b.m[0] / det } };
    return true;
}
} // namespace

TheqWork::TheqWork (int n)
    : capacity (n), r (static_cast<std::size_t> (4 * n)), x (static_cast<std::size_t> (4 * n)),
      xNew (static_cast<std::size_t> (4 * n)), p (static_cast<std::size_t> (2 * n))
{
}

int theq (const double* t, const double* h, double* a, const double* b, int n, double eps, TheqWork& work)
{
    if (eps < 0.0)
        eps = defaultDeterminantFloor;
    if (n < 1)
        return 0;

    // The system is the symmetric block-Toeplitz one in the pairs (a[i], a[n-1-i]); block i of
    // its first column is R[i] below and block -i is its transpose. Its symmetry under reversing
    // the blocks and swapping the pair gives the backward vectors from the forward ones.
    auto* r = work.r.data();
    for (int i = 0; i < n; ++i)
    {
        r[4 * i + 0] = t[i];
        r[4 * i + 1] = h[n - 1 + i];
        r[4 * i + 2] = h[n - 1 - i];
        r[4 * i + 3] = t[i];
    }
    auto R = [r] (int i) { return load (r + 4 * i); };

    auto* x = work.x.data();
    auto* xNew = work.xNew.data();
    auto* p = work.p.data();

    store (x, Block { { 1.0, 0.0, 0.0, 1.0 } });
    Block v = R (0); // forward prediction error
    Block vInverse;
    if (! inverse (v, eps, vInverse))
        return -1;
    p[0] = vInverse.m[0] * b[0] + vInverse.m[1] * b[n - 1];
    p[1] = vInverse.m[2] * b[0] + vInverse.m[3] * b[n - 1];

    for (int m = 1; m < n; ++m)
    {
        // Residual of the forward vector at the new last row, and of the solution there.
        Block e { { 0.0, 0.0, 0.0, 0.0 } };
        double eps0 = 0.0, eps1 = 0.0;
        for (int k = 0; k < m; ++k)
        {
            auto rk = R (m - k);
            e = add (e, mul (rk, load (x + 4 * k)));
            eps0 += rk.m[0] * p[2 * k] + rk.m[1] * p[2 * k + 1];
            eps1 += rk.m[2] * p[2 * k] + rk.m[3] * p[2 * k + 1];
        }
        // Backward error W = K V K; gain G = -W^-1 e.
        Block wInverse;
        if (! inverse (exchange (v), eps, wInverse))
            return -1;
        auto g = mul (wInverse, e);
        for (double& value : g.m)
            value = -value;

        // x'[k] = x[k] + K x[m-k] K G, with x[m] = 0 before the step.
        for (int k = 0; k <= m; ++k)
        {
            Block own = k < m ? load (x + 4 * k) : Block { { 0.0, 0.0, 0.0, 0.0 } };
            Block mirrored = k > 0 ? exchange (load (x + 4 * (m - k))) : Block { { 0.0, 0.0, 0.0, 0.0 } };
            store (xNew + 4 * k, add (own, mul (mirrored, g)));
        }
        // V' = V + K e K G (the backward error at row 0 is K e K).
        v = add (v, mul (exchange (e), g));
        for (int k = 0; k <= m; ++k)
            store (x + 4 * k, load (xNew + 4 * k));

        // Correct the solution with the new backward vector y[k] = K x[m-k] K, whose error is K V K.
        Block wNewInverse;
        if (! inverse (exchange (v), eps, wNewInverse))
            return -1;
        auto d0 = b[m] - eps0;
        auto d1 = b[n - 1 - m] - eps1;
        auto c0 = wNewInverse.m[0] * d0 + wNewInverse.m[1] * d1;
        auto c1 = wNewInverse.m[2] * d0 + wNewInverse.m[3] * d1;
        p[2 * m] = 0.0;
        p[2 * m + 1] = 0.0;
        for (int k = 0; k <= m; ++k)
        {
            auto y = exchange (load (x + 4 * (m - k)));
            p[2 * k] += y.m[0] * c0 + y.m[1] * c1;
            p[2 * k + 1] += y.m[2] * c0 + y.m[3] * c1;
        }
    }
    for (int i = 0; i < n; ++i)
        a[i] = p[2 * i];
    return 0;
}
