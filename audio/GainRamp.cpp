/*
 * Moves a gain to each new target in a straight line over rampSeconds, with apply scaling buffers
 * by the current position. setTarget starts a ramp from wherever the gain stands, and apply or
 * applyUnfolded move it on by the samples they cover. prepare must come first and makes the next
 * target immediate.
 */
#include "audio/GainRamp.h"

#include <cmath>

namespace ambrel
{

namespace
{
void scale (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples, float gain) noexcept
{
    // A gain of 1 is a no-op, and 0 clears the samples so they are exact zeros rather than
    // products.
    if (numSamples <= 0 || gain == 1.0f)
        return;
    for (int c = 0; c < numChannels; ++c)
    {
        if (gain == 0.0f)
            buffer.clear (c, start, numSamples);
        else
            buffer.applyGain (c, start, numSamples, gain);
    }
}
} // namespace

void GainRamp::prepare (double sampleRate) noexcept
{
    // 48000 Hz gives 240 samples; jmax keeps at least one at very low rates, and a non-positive
    // rate leaves 0, which makes setTarget take every value at once.
    rampSamples = sampleRate > 0.0 ? juce::jmax (1, (int) std::lround (rampSeconds * sampleRate)) : 0;
    takeNextAtOnce = true;
}

void GainRamp::setTarget (float gain) noexcept
{
    if (takeNextAtOnce || rampSamples == 0)
    {
        takeNextAtOnce = false;
        current = target = gain;
        remaining = 0;
        return;
    }
    // The same target again keeps a running ramp on its course instead of restarting it.
    if (gain == target)
        return;

    target = gain;
    remaining = rampSamples;
    // Current 0.5 toward 1 over 240 samples moves by 0.5 / 240 per sample.
    step = (target - current) / (float) remaining;
}

void GainRamp::apply (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples) noexcept
{
    // A steady gain goes through scale, so 1 and 0 keep their exact treatment.
    if (isRamping())
        applyUnfolded (buffer, numChannels, start, numSamples);
    else
        scale (buffer, numChannels, start, numSamples, target);
}

void GainRamp::applyUnfolded (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples) noexcept
{
    // Nothing to do when steady: that gain is the caller's to fold in.
    if (! isRamping() || numSamples <= 0)
        return;

    // With 240 left and a 512-sample region, 240 ramp to the target and 272 are scaled by it; with
    // a 100-sample region the gain stops at current + 100 * step and 140 stay.
    const auto n = juce::jmin (numSamples, remaining);
    // The last piece ends exactly on the target, whatever the rounding on the way.
    const auto end = n == remaining ? target : current + step * (float) n;
    for (int c = 0; c < numChannels; ++c)
        buffer.applyGainRamp (c, start, n, current, end);
    current = end;
    remaining -= n;

    // The region's rest after the ramp ended was folded at 1 too.
    scale (buffer, numChannels, start + n, numSamples - n, target);
}

} // namespace ambrel
