#include "toolkit/TimeStretcher.h"

#include <algorithm>
#include <cmath>

namespace orvik
{
namespace
{
constexpr double unitySnap = 1e-5;
constexpr double pi = 3.14159265;
constexpr int ringSlack = 65536;

double snapToUnity (double b) { return std::abs (b - 1.0) < unitySnap ? 1.0 : b; }

int ringCapacity (int maxProcSamples, int P) { return std::max (0, maxProcSamples) + 4 * P + ringSlack; }
} // namespace

TimeStretcher::TimeStretcher (double sampleRate, double speedRatio, int maxSamples, double lowestF0, double highestF0)
    : speed (snapToUnity (speedRatio))
    , maxProcSamples (std::max (1, maxSamples))
    , detector (sampleRate, lowestF0, highestF0)
    , P (detector.getLongestLag())
    , valid (detector.isValid() && std::isfinite (speed) && speed > 0 && maxSamples > 0)
    , ring (1, valid ? ringCapacity (maxSamples, detector.getLongestLag()) : 1)
    , segmentLength (P)
    , offsetA (speed < 1 ? 0 : P)
    , offsetB (speed < 1 ? P : 0)
{
    if (! valid)
        return;
    bufferA.assign ((size_t) (2 * maxProcSamples), 0.0);
    bufferB.assign ((size_t) (2 * maxProcSamples), 0.0);
    analysis.assign ((size_t) (2 * P), 0.0);

    // Primed silence gives the first crossfade something to look back over, and one call's
    // worth more: a crossfade can only start with 2P samples ahead, and without spare input the
    // ring would run dry whenever a cycle ends just before a frame's input arrives.
    const double* primed[] = { analysis.data() };
    ring.write (primed, 2 * P);
    for (int left = maxProcSamples; left > 0; left -= 2 * P)
        ring.write (primed, std::min (left, 2 * P));
}

int TimeStretcher::process (double* out, int count)
{
    if (! valid || count <= 0)
        return 0;
    if (speed == 1.0)
    {
        double* channels[] = { out };
        return ring.read (channels, count);
    }

    int produced = 0;
    while (produced < count)
    {
        int wanted = count - produced;
        if (! copyPhase)
        {
            int g = std::min ({ segmentLength - segmentPosition, wanted, (int) bufferA.size() });
            int k = crossfade (out + produced, g);
            produced += k;
            if (k < g)
                break;
        }
        else if (segmentPosition >= segmentLength)
        {
            if (! startCrossfade())
                break;
        }
        else
        {
            int g = std::min (segmentLength - segmentPosition, wanted);
            int k = copy (out + produced, g);
            produced += k;
            if (k < g)
                break;
        }
    }
    return produced;
}

int TimeStretcher::crossfade (double* out, int g)
{
    double* toB[] = { bufferB.data() };
    double* toA[] = { bufferA.data() };
    int k = std::min (ring.peek (toB, offsetB, g), ring.peek (toA, offsetA, g));
    // An offset behind the read position can report more than the ring holds ahead.
    k = std::max (0, std::min (k, ring.readable()));
    ring.skip (k);

    const double T = segmentLength;
    for (int j = 0; j < k; ++j)
    {
        double w = 0.5 * std::cos (pi * (segmentPosition + j) / T) + 0.5;
        out[j] = w * bufferB[(size_t) j] + (1.0 - w) * bufferA[(size_t) j];
    }
    segmentPosition += k;

    if (segmentPosition >= segmentLength)
    {
        copyPhase = true;
        segmentPosition = 0;
        // The copy's length is rounded to whole samples; what rounding took or gave is carried
        // into the next cycle, so the input is consumed at exactly the speed ratio in the long
        // run instead of drifting by a fraction of a sample per cycle.
        const double exact = (speed < 1 ? T * speed / (1.0 - speed) : T / (speed - 1.0) - T) + roundingCarry;
        segmentLength = std::max (0, (int) std::floor (exact + 0.5));
        roundingCarry = exact - segmentLength;
        if (speed > 1)
            ring.skip (std::min (ring.readable(), offsetA));
    }
    return k;
}

int TimeStretcher::copy (double* out, int g)
{
    double* channels[] = { out };
    int k;
    if (speed < 1)
    {
        k = ring.peek (channels, offsetA, g);
        offsetA += k;
        if (offsetA > P)
        {
            ring.skip (std::min (offsetA - P, ring.readable()));
            offsetA = P;
        }
    }
    else
    {
        k = ring.read (channels, g);
    }
    segmentPosition += k;
    if (segmentPosition >= segmentLength)
        startCrossfade();
    return k;
}

bool TimeStretcher::startCrossfade()
{
    double* channels[] = { analysis.data() };
    if (ring.peek (channels, 0, 2 * P) < 2 * P)
        return false;

    copyPhase = false;
    int T;
    if (speed < 1)
    {
        T = detector.detect (analysis.data() + P, -1);
        offsetB = offsetA;
        offsetA = offsetA - T;
    }
    else
    {
        // Refined only when shortening (lowering the pitch), where the lost periodicity was
        // measured; raised voices keep theirs, and the models trained on them were tuned to the
        // clipped search's lags.
        T = detector.refine (analysis.data(), +1, detector.detect (analysis.data(), +1));
        offsetA = T;
        offsetB = 0;
    }
    segmentLength = T;
    segmentPosition = 0;
    return true;
}
} // namespace orvik
