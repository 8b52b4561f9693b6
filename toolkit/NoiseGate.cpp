/*
 * Builds the multi-channel amb gate with one channel and the given trigger level and timing.
 */
#include "toolkit/NoiseGate.h"

namespace orvik
{
NoiseGate::NoiseGate (double sampleRate, double triggerLevel, double attackSeconds, double holdSeconds,
                      double decaySeconds)
    : gate (sampleRate, 1, triggerLevel, attackSeconds, holdSeconds, decaySeconds)
{
}
} // namespace orvik
