#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ambrel
{

// A gain that moves to a new value in a straight line over a fixed time instead of stepping, so
// that a mute, an un-mute or a level change makes no click. A new value met during a ramp starts
// a ramp of its own from where the gain is. The first value after a preparation is taken at once:
// a new graph starts at its stored levels. Audio thread only, after prepare; unprepared, every
// value is taken at once.
class GainRamp
{
public:
    static constexpr double rampSeconds = 0.005;

    void prepare (double sampleRate) noexcept;

    void setTarget (float gain) noexcept;
    float getTarget() const noexcept { return target; }
    bool isRamping() const noexcept { return remaining > 0; }

    // The gain a caller may fold into a copy or a sum it makes anyway (the steady gain, or 1 while
    // ramping); applyUnfolded then scales by what that left out.
    float foldableGain() const noexcept { return isRamping() ? 1.0f : target; }
    void applyUnfolded (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples) noexcept;

    // Scales channels 0 .. numChannels - 1 over [start, start + numSamples) and moves the ramp on
    // by numSamples. A steady gain of 1 leaves the samples alone and one of 0 makes them exact zeros.
    void apply (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples) noexcept;

private:
    int rampSamples = 0;
    bool takeNextAtOnce = true;
    float current = 1.0f, target = 1.0f, step = 0.0f;
    int remaining = 0;
};

} // namespace ambrel
