/*
 * Per frame, admit decides whether the chain runs, and while resting it stores silent input in a
 * ring of primingFrames frames. On waking, primingFrame hands those frames back oldest first.
 * finish fades the output in after a wake, counts quiet frames and, after framesBeforeRest of
 * them, fades out and rests. Call order per frame: admit, the priming frames if woken, the chain,
 * then finish.
 */
#include "engine/SilenceIdle.h"

#include <algorithm>
#include <cmath>

// A frame length of 0 makes admit and finish no-ops; fadePosition at fadeLength means no fade-in
// runs.
void SilenceIdle::prepare (int length, double sampleRate)
{
    frameLength = std::max (0, length);
    fadeLength = std::max (1, (int) std::ceil (fadeSeconds * sampleRate));
    kept.assign ((size_t) (primingFrames * frameLength), 0.0);
    keptCount = keptNext = primingCount = 0;
    resting = inputSilent = false;
    quietFrames = 0;
    fadePosition = fadeLength;
}

double SilenceIdle::peak (const double* frame, int length)
{
    double largest = 0.0;
    for (int i = 0; i < length; ++i)
        largest = std::max (largest, std::abs (frame[i]));
    return largest;
}

SilenceIdle::Step SilenceIdle::admit (double* frame)
{
    if (frameLength == 0)
        return Step::convert;

    inputSilent = peak (frame, frameLength) <= silentLevel;

    if (! resting)
        return Step::convert;

    if (inputSilent)
    {
        std::copy (frame, frame + frameLength, kept.begin() + keptNext * frameLength);
        keptNext = (keptNext + 1) % primingFrames;
        keptCount = std::min (keptCount + 1, primingFrames);
        std::fill (frame, frame + frameLength, 0.0);
        return Step::rest;
    }

    resting = false;
    primingCount = keptCount;
    quietFrames = 0;
    fadePosition = 0;
    return Step::wake;
}

double* SilenceIdle::primingFrame (int index)
{
    // With keptNext 3 and 3 frames kept, index 0 is slot 0; with keptNext 2 and 5 kept, it is slot
    // 2, the oldest.
    const int slot = (keptNext - primingCount + index + primingFrames) % primingFrames;
    return kept.data() + slot * frameLength;
}

void SilenceIdle::finish (double* frame)
{
    if (frameLength == 0)
        return;

    for (int i = 0; i < frameLength && fadePosition < fadeLength; ++i, ++fadePosition)
        frame[i] *= (double) fadePosition / (double) fadeLength;

    quietFrames = inputSilent && peak (frame, frameLength) <= drainedLevel ? quietFrames + 1 : 0;
    if (quietFrames < framesBeforeRest)
        return;

    // What is left of the tail goes out fading to the zeros that follow.
    for (int i = 0; i < frameLength; ++i)
        frame[i] *= 1.0 - (double) (i + 1) / (double) frameLength;

    resting = true;
    keptCount = keptNext = primingCount = 0;
    quietFrames = 0;
}
