/*
 * Generates a smoothed trajectory one frame at a time, with a fixed delay, from each frame's means
 * and precisions of static and delta values. mlpg_read_windows checks the delta window, derives
 * its extent and sizes the ring buffers, so it must run before any step. Each mlpg_step writes the
 * newest frame into the ring. Unless that frame's update is skipped, it then corrects the band
 * covariances P and the estimates R around frame t with a gain. Finally it emits the estimate
 * delay frames behind t.
 */
#include "engine/Mlpg.h"
#include "engine/VectorLanes.h"

// The vector type only lives inside the step's clones.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/ModelFileBuffer.h"
#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>

namespace
{
using orvik::diag::Stream;
constexpr double tiny = 1e-19;
constexpr double large = 1e19;
constexpr int minimumSlots = 8;

// Element-wise helpers over the D dimensions, four at a time; inlined into the step's clones.
#define MLPG_INLINE inline __attribute__ ((always_inline))
using V4 = Lanes4;

MLPG_INLINE V4 load (const double* p)
{
    V4 v;
    __builtin_memcpy (&v, p, sizeof v);
    return v;
}
MLPG_INLINE void store (double* p, V4 v) { __builtin_memcpy (p, &v, sizeof v); }

// y += x * s
MLPG_INLINE void addScaled (double* __restrict y, const double* __restrict x, double s, int n)
{
    int d = 0;
    for (; d + 4 <= n; d += 4)
        store (y + d, load (y + d) + load (x + d) * s);
    for (; d < n; ++d)
        y[d] += x[d] * s;
}

// y = a * x (element-wise)
MLPG_INLINE void product (double* __restrict y, const double* __restrict a, const double* __restrict x, int n)
{
    int d = 0;
    for (; d + 4 <= n; d += 4)
        store (y + d, load (a + d) * load (x + d));
    for (; d < n; ++d)
        y[d] = a[d] * x[d];
}

// y -= a * x
MLPG_INLINE void subtractProduct (double* __restrict y, const double* __restrict a, const double* __restrict x, int n)
{
    int d = 0;
    for (; d + 4 <= n; d += 4)
        store (y + d, load (y + d) - load (a + d) * load (x + d));
    for (; d < n; ++d)
        y[d] -= a[d] * x[d];
}

// y += a * x
MLPG_INLINE void addProduct (double* __restrict y, const double* __restrict a, const double* __restrict x, int n)
{
    int d = 0;
    for (; d + 4 <= n; d += 4)
        store (y + d, load (y + d) + load (a + d) * load (x + d));
    for (; d < n; ++d)
        y[d] += a[d] * x[d];
}

MLPG_INLINE void mlpg_gain (MLPG_STATE& s)
{
    const int D = s.dims;
    // w is indexed from left1 to right1: a 3-tap window is read as w[-1], w[0] and w[1].
    const double* w = s.window.data() - s.left1;
    const double* p = s.q (s.t) + D;
    double* gain = s.work.data();
    std::fill (gain, gain + D, 0.0);
    for (int j = s.left1; j <= s.right1; ++j)
        addScaled (gain, s.G (j), w[j], D); // sigma
    // gain = p / (p sigma + 1) = 1 / (sigma + 1 / p): the inverse of the window-weighted variance
    // plus the observation variance 1 / p. It is 0 when p is 0.
    for (int d = 0; d < D; ++d)
        gain[d] = p[d] / (p[d] * gain[d] + 1.0);
    for (int l = -s.delay; l <= s.right; ++l)
        product (s.K (l), gain, s.G (l), D);
}

MLPG_INLINE void mlpg_update_estimate (MLPG_STATE& s)
{
    const int D = s.dims;
    const double* w = s.window.data() - s.left1;
    double* e = s.work.data();
    // e starts as frame t's delta means and then loses the window-weighted estimates; the gains K
    // spread this residual over frames t - delay ... t + right.
    std::copy (s.mu (s.t) + D, s.mu (s.t) + 2 * D, e);
    for (int j = s.left1; j <= s.right1; ++j)
        addScaled (e, s.R (s.t + j), -w[j], D);
    for (int l = -s.delay; l <= s.right; ++l)
        addProduct (s.R (s.t + l), e, s.K (l), D);
}
} // namespace

// Values within 1e-19 of zero map to plus or minus huge, and values of magnitude 1e19 or more map
// to 0. A static precision of 0 thus gives a variance of huge, which step() reads as an unset
// frame.
double safe_inverse (double v)
{
    if (v >= 0.0 && v <= tiny)
        return MLPG_STATE::huge;
    if (v < 0.0 && v >= -tiny)
        return -MLPG_STATE::huge;
    if (std::fabs (v) >= large)
        return 0.0;
    return 1.0 / v;
}

MLPG_STATE::MLPG_STATE (int dimensions, int generationDelay)
    : dims (dimensions)
    , delay (generationDelay)
{
    t = delay - 1;
}

int mlpg_read_windows (MLPG_STATE& s, const unsigned char* buffer)
{
    if (! is_wrapped_model_buffer (buffer))
    {
        orvik::diag::print (Stream::err, "Error: file format %s\n", model_file_label (buffer));
        return modelFileNotWrapped;
    }
    auto values = model_file_values (buffer);
    const int n = static_cast<int> (values.size());
    if (n < 1)
    {
        orvik::diag::print (Stream::err, "Error: file format %s\n", model_file_label (buffer));
        return modelFileEmpty;
    }
    if (n > 2 * s.delay + 1)
    {
        orvik::diag::print (Stream::err, "Error: delta window of %d coefficients is wider than %d: %s\n", n,
                            2 * s.delay + 1, model_file_label (buffer));
        return modelFileWindowTooWide;
    }
    for (auto v : values)
        if (! std::isfinite (v))
        {
            orvik::diag::print (Stream::err, "Error: delta window value not finite: %s\n", model_file_label (buffer));
            return modelFileNotFinite;
        }

    s.window = values;
    // A window of n taps spans left1 ... right1 around its frame: n = 3 gives -1 ... 1, and n = 4
    // gives -2 ... 1.
    s.left1 = -(n / 2);
    s.right1 = n / 2 - (n % 2 == 0 ? 1 : 0);
    s.left = std::min (0, s.left1);
    s.right = std::max (0, s.right1);

    // The ring holds every frame from the output one (t - L) to the newest (t + right) apart.
    s.slots = minimumSlots;
    // A power of two, so that mask can wrap frame indices; with delay 20 and right 1, the 22
    // frames need 32 slots.
    while (s.slots < s.delay + s.right + 1)
        s.slots *= 2;
    s.mask = s.slots - 1;

    const auto D = static_cast<std::size_t> (s.dims);
    const auto slots = static_cast<std::size_t> (s.slots);
    const auto rows = static_cast<std::size_t> (s.delay + s.right + 1);
    s.mean.assign (slots * 2 * D, 0.0);
    s.precision.assign (slots * 2 * D, 0.0);
    s.estimate.assign (slots * D, 0.0);
    // There are 4 delay + 1 bands, each a full ring of D values. Only the middle band starts at
    // huge, the unset variance that step() tests for.
    s.bands.assign (static_cast<std::size_t> (4 * s.delay + 1) * slots * D, 0.0);
    std::fill (s.bands.begin() + static_cast<std::ptrdiff_t> (static_cast<std::size_t> (2 * s.delay) * slots * D),
               s.bands.begin() + static_cast<std::ptrdiff_t> (static_cast<std::size_t> (2 * s.delay + 1) * slots * D),
               MLPG_STATE::huge);
    s.gainRows.assign (rows * D, 0.0);
    s.work.assign (D, 0.0);
    s.covarianceRows.assign (rows * D, 0.0);
    // step() advances t before using it, so the first call works on t = delay.
    s.t = s.delay - 1;
    return modelFileOk;
}

namespace
{
PARLUNE_AVX2_CLONES
void step (MLPG_STATE& s, const double* mu, const double* q, double* out)
{
    const int D = s.dims;
    const int L = s.delay;
    s.t += 1;
    // The newest frame goes right frames ahead of t, and the output comes from delay frames behind
    // t. Each output was therefore written delay + right calls earlier.
    const int slot = s.t + s.right;

    // The slot is reused once the ring wraps, so all of its bands are cleared first.
    for (int k = -2 * L; k <= 2 * L; ++k)
        std::fill (s.P (k, slot), s.P (k, slot) + D, 0.0);
    std::copy (mu, mu + 2 * D, s.mu (slot));
    std::copy (q, q + 2 * D, s.q (slot));
    for (int d = 0; d < D; ++d)
    {
        s.R (slot)[d] = mu[d];
        s.P (0, slot)[d] = safe_inverse (q[d]);
    }

    // Only dimension 0 decides. The update is skipped when frame t's first delta precision is 0,
    // or when any frame under the window still holds the huge variance.
    bool update = s.q (s.t)[D] != 0.0;
    for (int j = s.left1; update && j <= s.right1; ++j)
        if (s.P (0, s.t + j)[0] == MLPG_STATE::huge)
            update = false;

    if (update)
    {
        const double* w = s.window.data() - s.left1;
        // G(l) sums the window-weighted band entries P(l - j, t + j) over the window's taps.
        for (int l = -L; l <= s.right; ++l)
        {
            auto* g = s.G (l);
            std::fill (g, g + D, 0.0);
            for (int j = s.left1; j <= s.right1; ++j)
                addScaled (g, s.P (l - j, s.t + j), w[j], D);
        }
        mlpg_gain (s);
        for (int l = -L; l <= s.right; ++l)
            for (int h = 0; h <= s.right - l; ++h)
            {
                auto* p = s.P (h, s.t + l);
                // Subtracts the gain times G from each band entry, then mirrors the result into
                // band -h at frame t + l + h, so both halves of the band stay equal.
                subtractProduct (p, s.K (l + h), s.G (l), D);
                if (h > 0)
                    std::copy (p, p + D, s.P (-h, s.t + l + h));
            }
        mlpg_update_estimate (s);
    }

    std::copy (s.R (s.t - L), s.R (s.t - L) + D, out);
}
} // namespace

void mlpg_step (MLPG_STATE& state, const double* mu, const double* q, double* out) { step (state, mu, q, out); }
