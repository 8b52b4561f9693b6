#include "engine/Theq.h"
#include "engine/VectorLanes.h"

// The vector helpers are only ever inlined into the solver clones.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cmath>
#include <cstring>

namespace
{
constexpr double defaultDeterminantFloor = 1e-6;
auto sz (int n) { return static_cast<std::size_t> (n); }

// Helpers are always inlined so that they take the instruction set of the solver's clone.
#define THEQ_INLINE inline __attribute__ ((always_inline))
using V4 = Lanes4;
THEQ_INLINE V4 load (const double* p)
{
    V4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
THEQ_INLINE void store (double* p, V4 v) { std::memcpy (p, &v, sizeof v); }
THEQ_INLINE double sum (V4 v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// 2 x 2 blocks as m0 m1 / m2 m3.
struct Block
{
    double m0, m1, m2, m3;
};

Block mul (const Block& a, const Block& b)
{
    return { a.m0 * b.m0 + a.m1 * b.m2, a.m0 * b.m1 + a.m1 * b.m3, a.m2 * b.m0 + a.m3 * b.m2,
             a.m2 * b.m1 + a.m3 * b.m3 };
}

// K B K with K the exchange [[0 1] [1 0]].
Block exchange (const Block& b) { return { b.m3, b.m2, b.m1, b.m0 }; }

bool inverse (const Block& b, double eps, Block& out)
{
    auto det = b.m0 * b.m3 - b.m1 * b.m2;
    if (std::fabs (det) < eps)
        return false;
    const double r = 1.0 / det;
    out = { b.m3 * r, -b.m1 * r, -b.m2 * r, b.m0 * r };
    return true;
}

// Residuals at the new row m: e = sum R[m-k] x[k], eps = sum R[m-k] p[k], k < m.
THEQ_INLINE void residuals (const TheqWork& w, int n, int m, Block& e, double& eps0, double& eps1)
{
    const int o = n - 1 - m; // reversed[.][o + k] is R[m - k]
    const double* r0 = w.reversed[0].data() + o;
    const double* r1 = w.reversed[1].data() + o;
    const double* r2 = w.reversed[2].data() + o;
    const double* r3 = w.reversed[3].data() + o;
    const double* x0 = w.forward[0].data();
    const double* x1 = w.forward[1].data();
    const double* x2 = w.forward[2].data();
    const double* x3 = w.forward[3].data();
    const double* p0 = w.solution[0].data();
    const double* p1 = w.solution[1].data();
    V4 e0 {}, e1 {}, e2 {}, e3 {}, s0 {}, s1 {};
    int k = 0;
    for (; k + 4 <= m; k += 4)
    {
        const V4 a0 = load (r0 + k), a1 = load (r1 + k), a2 = load (r2 + k), a3 = load (r3 + k);
        const V4 y0 = load (x0 + k), y1 = load (x1 + k), y2 = load (x2 + k), y3 = load (x3 + k);
        const V4 q0 = load (p0 + k), q1 = load (p1 + k);
        e0 += a0 * y0 + a1 * y2;
        e1 += a0 * y1 + a1 * y3;
        e2 += a2 * y0 + a3 * y2;
        e3 += a2 * y1 + a3 * y3;
        s0 += a0 * q0 + a1 * q1;
        s1 += a2 * q0 + a3 * q1;
    }
    e = { sum (e0), sum (e1), sum (e2), sum (e3) };
    eps0 = sum (s0);
    eps1 = sum (s1);
    for (; k < m; ++k)
    {
        e.m0 += r0[k] * x0[k] + r1[k] * x2[k];
        e.m1 += r0[k] * x1[k] + r1[k] * x3[k];
        e.m2 += r2[k] * x0[k] + r3[k] * x2[k];
        e.m3 += r2[k] * x1[k] + r3[k] * x3[k];
        eps0 += r0[k] * p0[k] + r1[k] * p1[k];
        eps1 += r2[k] * p0[k] + r3[k] * p1[k];
    }
}

THEQ_INLINE V4 reverse (V4 v) { return V4 { v[3], v[2], v[1], v[0] }; }

THEQ_INLINE void mirror (TheqWork& w, int n, int m)
{
    for (int j = 0; j < 4; ++j)
    {
        const double* from = w.forward[j].data();
        double* to = w.mirrored[j].data();
        int k = 0;
        for (; k + 4 <= m + 1; k += 4)
            store (to + (n - 4 - k), reverse (load (from + k)));
        for (; k <= m; ++k)
            to[n - 1 - k] = from[k];
    }
}

// x[k] += a y[k] + b z[k] for k = 0 ... count - 1.
THEQ_INLINE void addScaled (double* x, const double* y, double a, const double* z, double b, int count)
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
        store (x + k, load (x + k) + (load (y + k) * a + load (z + k) * b));
    for (; k < count; ++k)
        x[k] += y[k] * a + z[k] * b;
}
} // namespace

TheqWork::TheqWork (int n)
    : capacity (n)
{
    for (auto& v : reversed)
        v.assign (sz (n), 0.0);
    for (auto& v : forward)
        v.assign (sz (n), 0.0);
    for (auto& v : mirrored)
        v.assign (sz (n), 0.0);
    for (auto& v : solution)
        v.assign (sz (n), 0.0);
}

namespace
{
PARLUNE_AVX2_CLONES
int solve (const double* t, const double* h, double* a, const double* b, int n, double eps, TheqWork& w)
{
    if (eps < 0.0)
        eps = defaultDeterminantFloor;
    if (n < 1)
        return 0;

    // The system is the symmetric block-Toeplitz one in the pairs (a[i], a[n-1-i]); block i of
    // its first column is R[i] = [t[i] h[n-1+i]; h[n-1-i] t[i]] and block -i its transpose. Its
    // symmetry under reversing the blocks and swapping each pair gives the backward vectors
    // from the forward ones: y[k] = K x[m-k] K.
    for (int i = 0; i < n; ++i)
    {
        auto at = sz (n - 1 - i);
        w.reversed[0][at] = t[i];
        w.reversed[1][at] = h[n - 1 + i];
        w.reversed[2][at] = h[n - 1 - i];
        w.reversed[3][at] = t[i];
    }
    for (int j = 0; j < 4; ++j)
    {
        std::fill (w.forward[j].begin(), w.forward[j].begin() + n, 0.0);
        std::fill (w.mirrored[j].begin(), w.mirrored[j].begin() + n, 0.0);
    }
    std::fill (w.solution[0].begin(), w.solution[0].begin() + n, 0.0);
    std::fill (w.solution[1].begin(), w.solution[1].begin() + n, 0.0);

    double* x0 = w.forward[0].data();
    double* x1 = w.forward[1].data();
    double* x2 = w.forward[2].data();
    double* x3 = w.forward[3].data();
    double* p0 = w.solution[0].data();
    double* p1 = w.solution[1].data();
    x0[0] = 1.0;
    x3[0] = 1.0;
    mirror (w, n, 0);

    Block v { t[0], h[n - 1], h[n - 1], t[0] }; // forward prediction error, R[0]
    Block vInverse;
    if (! inverse (v, eps, vInverse))
        return -1;
    // The backward error K V K is inverted once per step and serves the next step's gain too.
    Block wInverse;
    if (! inverse (exchange (v), eps, wInverse))
        return -1;
    p0[0] = vInverse.m0 * b[0] + vInverse.m1 * b[n - 1];
    p1[0] = vInverse.m2 * b[0] + vInverse.m3 * b[n - 1];

    for (int m = 1; m < n; ++m)
    {
        Block e;
        double eps0, eps1;
        residuals (w, n, m, e, eps0, eps1);

        // Gain G = -W^-1 e with the backward error W = K V K.
        auto g = mul (wInverse, e);
        g = { -g.m0, -g.m1, -g.m2, -g.m3 };

        // x[k] += K x[m-k] K G for k = 0 ... m (x[m] is still 0).
        const int o = n - 1 - m; // mirrored[.][o + k] is x[m - k]
        const double* y0 = w.mirrored[0].data() + o;
        const double* y1 = w.mirrored[1].data() + o;
        const double* y2 = w.mirrored[2].data() + o;
        const double* y3 = w.mirrored[3].data() + o;
        addScaled (x0, y3, g.m0, y2, g.m2, m + 1);
        addScaled (x1, y3, g.m1, y2, g.m3, m + 1);
        addScaled (x2, y1, g.m0, y0, g.m2, m + 1);
        addScaled (x3, y1, g.m1, y0, g.m3, m + 1);
        mirror (w, n, m);
        // V' = V + K e K G (the backward error at row 0 is K e K).
        auto dv = mul (exchange (e), g);
        v = { v.m0 + dv.m0, v.m1 + dv.m1, v.m2 + dv.m2, v.m3 + dv.m3 };

        // Correct the solution along the new backward vector, whose error is K V K.
        if (! inverse (exchange (v), eps, wInverse))
            return -1;
        auto d0 = b[m] - eps0;
        auto d1 = b[n - 1 - m] - eps1;
        auto c0 = wInverse.m0 * d0 + wInverse.m1 * d1;
        auto c1 = wInverse.m2 * d0 + wInverse.m3 * d1;
        addScaled (p0, y3, c0, y2, c1, m + 1);
        addScaled (p1, y1, c0, y0, c1, m + 1);
    }
    for (int i = 0; i < n; ++i)
        a[i] = p0[i];
    return 0;
}
} // namespace

int theq (const double* t, const double* h, double* a, const double* b, int n, double eps, TheqWork& work)
{
    return solve (t, h, a, b, n, eps, work);
}
