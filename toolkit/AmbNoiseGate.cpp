/*
 * Turns the gate's times from seconds into sample counts, clamping each out-of-range value and
 * reporting the change, then gates sample by sample. The constructor sizes each ring from the
 * longest allowed attack and starts the read index attackSamples behind the write index. process()
 * then stores each new sample, outputs the delayed one scaled by the current gain, and steers the
 * gain from the sum of the new samples.
 */
#include "toolkit/AmbNoiseGate.h"

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace amb
{
namespace
{
// Sample counts from seconds, kept representable (and below INT_MAX, so the hold count,
// which stops one past the hold length, never overflows).
int toSamples (double value)
{
    // Written as a negated test so that NaN, zero and negative times all give 0 samples; other
    // values truncate.
    if (! (value > 0))
        return 0;
    return value >= (double) (INT_MAX - 1) ? INT_MAX - 1 : (int) value;
}
} // namespace

// At 48000 Hz the look-ahead is toSamples(961) = 961 samples, so attackSamples can be at most 960.
NoiseGate::NoiseGate (double rate, int numChannels, double level, double attack, double hold, double decay)
    : sampleRate (rate)
    , channels (std::max (0, numChannels))
    , attackSeconds (attack)
    , holdSeconds (hold)
    , decaySeconds (decay)
    , lookAhead (std::max (1, toSamples (rate * longestAttackSeconds + 1)))
{
    setTriggerLevel (level);

    if (attackSeconds < 0 || attackSeconds > longestAttackSeconds)
    {
        double clamped = attackSeconds < 0 ? 0.0 : longestAttackSeconds;
        orvik::diag::print (orvik::diag::Stream::out, "NoiseGate: attackSeconds(%f -> %f)\n", attackSeconds, clamped);
        attackSeconds = clamped;
    }
    attackSamples = std::min (toSamples (attackSeconds * sampleRate), lookAhead - 1);
    attackStep = attackSamples > 0 ? 1.0 / attackSamples : 1.0;
    // With writeIndex at 0 this makes reads lag writes by attackSamples: 480 of 961 puts readIndex
    // at 481. Zero attack gives equal indices, and because process() writes before it reads, there
    // is then no delay.
    readIndex = (lookAhead - attackSamples) % lookAhead;

    if (holdSeconds < 0)
    {
        orvik::diag::print (orvik::diag::Stream::out, "NoiseGate: holdSeconds(%f -> %f)\n", holdSeconds, 0.0);
        holdSeconds = 0;
    }
    holdSamples = toSamples (sampleRate * holdSeconds);

    if (decaySeconds < 0)
    {
        orvik::diag::print (orvik::diag::Stream::out, "NoiseGate: decaySeconds(%f -> %f)\n", decaySeconds, 0.0);
        decaySeconds = 0;
    }
    int decaySamples = toSamples (sampleRate * decaySeconds);
    decayStep = decaySamples > 0 ? 1.0 / decaySamples : 1.0;

    // One ring per channel, with channel c at offset c * lookAhead.
    lines.assign ((size_t) channels * (size_t) lookAhead, 0.0);
}

void NoiseGate::setTriggerLevel (double level)
{
    if (level > 1 || level < 0)
    {
        double clamped = level > 1 ? 1.0 : 0.0;
        orvik::diag::post (orvik::diag::Stream::out, "NoiseGate: triggerLevel(%f -> %f)\n", level, clamped);
        level = clamped;
    }
    triggerLevel = level;
    threshold = channels * level;
}

void NoiseGate::process (double* const* out, const double* const* in, int count)
{
    for (int j = 0; j < count; ++j)
    {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
        {
            double* line = lines.data() + (size_t) c * (size_t) lookAhead;
            // Read before out[c][j] is written, which lets out alias in.
            double v = in[c][j];
            line[writeIndex] = v;
            out[c][j] = gain * line[readIndex];
            sum += v;
        }

        if (sum > threshold)
        {
            holdCount = 0;
            gain = std::min (1.0, gain + attackStep);
        }
        else
        {
            // holdCount stops at holdSamples + 1. With holdSamples 2, the third quiet sample in a
            // row starts the decay; with 0, the first one does.
            if (holdCount <= holdSamples)
                ++holdCount;
            if (holdCount > holdSamples)
                gain = std::max (0.0, gain - decayStep);
        }

        if (++writeIndex == lookAhead)
            writeIndex = 0;
        if (++readIndex == lookAhead)
            readIndex = 0;
    }
}
} // namespace amb
