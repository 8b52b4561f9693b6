#pragma once
// Look-ahead noise gate over any number of channels. The signal is delayed by the attack time so
// the gain can ramp up before the first loud sample comes out; the gate opens when the signed
// sum of the newest samples over all channels rises above channels * triggerLevel, holds, then
// ramps down over the decay time.

#include <vector>

namespace amb
{
class NoiseGate
{
public:
    static constexpr double longestAttackSeconds = 0.02;

    NoiseGate (double sampleRate, int channels, double triggerLevel, double attackSeconds, double holdSeconds,
               double decaySeconds);
    virtual ~NoiseGate() = default;

    // Clamps to [0, 1], reporting a change without blocking (it may run on the audio thread).
    void setTriggerLevel (double level);
    double getTriggerLevel() const { return triggerLevel; }

    int getNumChannels() const { return channels; }
    double getAttackSeconds() const { return attackSeconds; }
    double getHoldSeconds() const { return holdSeconds; }
    double getDecaySeconds() const { return decaySeconds; }
    int getAttackSamples() const { return attackSamples; }
    int getHoldSamples() const { return holdSamples; }
    int getLookAheadLength() const { return lookAhead; }
    double getGain() const { return gain; }
    int getHoldCount() const { return holdCount; }

    // out and in hold one pointer per channel; out may be the same buffers as in.
    void process (double* const* out, const double* const* in, int count);

private:
    double sampleRate;
    int channels;
    double triggerLevel = 0;
    double threshold = 0;
    double attackSeconds, holdSeconds, decaySeconds;
    int lookAhead;
    int attackSamples = 0;
    double attackStep = 1;
    int holdSamples = 0;
    double decayStep = 1;
    double gain = 0;
    int holdCount = 0;
    int writeIndex = 0;
    int readIndex = 0;
    std::vector<double> lines;
};
} // namespace amb
