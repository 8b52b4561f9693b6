#pragma once

#include "audio/GainRamp.h"

#include <atomic>

namespace ambrel
{

// Moves the voice between its converted and its dry form without a click. A bypass fades the
// converted voice out and the dry voice in over the ramp time while the conversion keeps running;
// after that the conversion is not needed. Ending the bypass lets the conversion run again on the
// live voice, while the dry voice still sounds, until it has given out what it held from before
// the bypass (its delay and analysis window, with room to spare) and is ready to be heard, and
// then fades back the same way. A move back during a fade turns the fade round where it is. Audio
// thread, but for prepare; unprepared, every move is immediate.
class BypassCrossfade
{
public:
    // Longer than the conversion's delay at every engine rate, with the pitch shifter's.
    static constexpr double warmUpSeconds = 0.15;

    // Any thread, whether blocks run meanwhile or not: the rate is only left here, and the next
    // follow() prepares the crossfade with it, so a block under way is never disturbed and every
    // other member stays the audio thread's.
    void prepare (double sampleRate) noexcept;

    // At the start of every block: whether the converted voice is wanted. The first call after a
    // preparation takes the state at once: a new graph starts as it was stored.
    void follow (bool converted) noexcept;

    // Whether the converted voice is to be made for this block; false once bypassed and faded out.
    bool convertedNeeded() const noexcept { return wanted || convertedHeard(); }
    // Whether the converted voice is heard at all in this block.
    bool convertedHeard() const noexcept { return convertedGain.isRamping() || convertedGain.getTarget() != 0.0f; }
    // Whether the dry voice takes part; false once the converted voice has faded in.
    bool dryNeeded() const noexcept { return warmingUp || dryGain.isRamping() || dryGain.getTarget() != 0.0f; }

    // The next count samples of output, in place of the converted ones, from both voices: the
    // first numChannels channels of each, from sample 0. A converted voice that is not ready
    // (a conversion still starting) keeps the dry one on after the warm-up.
    void mix (juce::AudioBuffer<float>& converted, juce::AudioBuffer<float>& dry, int numChannels, int count,
              bool convertedReady = true) noexcept;

private:
    static constexpr double noPreparation = -1.0;

    void start (double sampleRate) noexcept;
    void fadeTo (bool converted) noexcept;
    void blend (juce::AudioBuffer<float>& converted, juce::AudioBuffer<float>& dry, int numChannels, int start,
                int count) noexcept;

    GainRamp convertedGain, dryGain;
    int warmUpSamples = 0, warmUpLeft = 0;
    bool warmingUp = false;
    bool wanted = true;
    bool fresh = true;
    std::atomic<double> preparedRate { noPreparation }; // left by prepare, taken by follow
};

} // namespace ambrel
