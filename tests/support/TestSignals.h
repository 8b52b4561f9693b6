#pragma once
// Test signals and a plain pitch measurement for the pitch-shifting tests of both test binaries.
// Framework-free.

#include <algorithm>
#include <cmath>
#include <vector>

namespace testsupport
{
// A band-limited sawtooth of f0: its harmonics below 0.45 of the rate.
inline std::vector<double> sawtooth (double f0, double rate, int length)
{
    // By the sine recurrence sin(k t) = 2 cos t sin((k-1) t) - sin((k-2) t).
    std::vector<double> x ((size_t) length, 0.0);
    const int harmonics = (int) std::ceil (0.45 * rate / f0) - 1;
    for (int i = 0; i < length; ++i)
    {
        const double t = 2 * M_PI * f0 * i / rate, twoCos = 2 * std::cos (t);
        double before = 0, current = std::sin (t), sum = 0;
        for (int k = 1; k <= harmonics; ++k)
        {
            sum += ((k & 1) ? 0.3 : -0.3) / k * current;
            double next = twoCos * current - before;
            before = current;
            current = next;
        }
        x[(size_t) i] = sum;
    }
    return x;
}

// Fundamental (50 to 600 Hz) from the autocorrelation: the shortest lag whose peak comes near
// the strongest, refined by a parabola through its neighbours; 0 when there is none.
template <typename Sample>
double measureF0 (const Sample* x, int n, double rate)
{
    const int minLag = (int) (rate / 600), maxLag = (int) (rate / 50);
    const int span = n - maxLag - 1;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double s = 0;
        for (int i = 0; i < span; ++i)
            s += (double) x[i] * x[i + lag];
        r[(size_t) lag] = s;
    }
    double strongest = 0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        strongest = std::max (strongest, r[(size_t) lag]);
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
        if (b >= a && b >= c && b > 0.8 * strongest)
            return rate / (lag + 0.5 * (a - c) / (a - 2 * b + c));
    }
    return 0;
}
} // namespace testsupport
