#pragma once
// The engine's single-channel noise gate at its input: the multi-channel gate with one channel.

#include "toolkit/AmbNoiseGate.h"

namespace orvik
{
class NoiseGate
{
public:
    NoiseGate (double sampleRate, double triggerLevel, double attackSeconds, double holdSeconds, double decaySeconds);
    virtual ~NoiseGate() = default;

    void setTriggerLevel (double level) { gate.setTriggerLevel (level); }
    double getTriggerLevel() const { return gate.getTriggerLevel(); }
    const amb::NoiseGate& state() const { return gate; }

    // out and in hold one channel pointer each; out may be the same buffer as in.
    void process (double* const* out, const double* const* in, int count) { gate.process (out, in, count); }

private:
    amb::NoiseGate gate;
};
} // namespace orvik
