/*
 * The crossfade's audio-thread logic. follow() first takes any rate prepare() left, then chooses
 * each block between fading at once and warming the conversion up unheard. mix() counts the
 * warm-up down before blending both voices through their gain ramps. The warm-up length comes from
 * warmUpSeconds in start(): at 48000 Hz, 0.15 × 48000 rounds to 7200 samples.
 */
#include "audio/BypassCrossfade.h"

#include <cmath>

namespace ambrel
{

void BypassCrossfade::prepare (double sampleRate) noexcept
{
    preparedRate.store (sampleRate, std::memory_order_release);
}

void BypassCrossfade::start (double sampleRate) noexcept
{
    convertedGain.prepare (sampleRate);
    dryGain.prepare (sampleRate);
    warmUpSamples = sampleRate > 0.0 ? (int) std::lround (warmUpSeconds * sampleRate) : 0;
    warmUpLeft = 0;
    warmingUp = false;
    fresh = true;
}

void BypassCrossfade::follow (bool converted) noexcept
{
    // The exchange takes the rate and leaves noPreparation in one step, so each rate prepare()
    // leaves starts the crossfade exactly once.
    if (const auto rate = preparedRate.exchange (noPreparation, std::memory_order_acquire); rate != noPreparation)
        start (rate);
    if (fresh)
    {
        fresh = false;
        wanted = converted;
        fadeTo (converted);
        return;
    }
    if (converted == wanted)
        return;

    // Stopped, the conversion still holds the voice from before the bypass: it runs unheard first.
    const bool stopped = ! convertedNeeded();
    wanted = converted;
    // A warm-up happens only when the conversion comes back after it was no longer needed; a move
    // back mid-fade just turns the fade.
    warmingUp = converted && stopped && warmUpSamples > 0;
    warmUpLeft = warmingUp ? warmUpSamples : 0;
    if (! warmingUp)
        fadeTo (converted);
}

void BypassCrossfade::fadeTo (bool converted) noexcept
{
    convertedGain.setTarget (converted ? 1.0f : 0.0f);
    dryGain.setTarget (converted ? 0.0f : 1.0f);
}

void BypassCrossfade::mix (juce::AudioBuffer<float>& converted, juce::AudioBuffer<float>& dry, int numChannels,
                           int count, bool convertedReady) noexcept
{
    int start = 0;
    if (warmingUp)
    {
        start = juce::jmin (warmUpLeft, count);
        warmUpLeft -= start;
        // If the count runs out before the conversion is ready, warmingUp stays set with
        // warmUpLeft at 0, so each later block is blended whole, dry still on, until
        // convertedReady.
        if (warmUpLeft == 0 && convertedReady)
        {
            warmingUp = false;
            fadeTo (true);
        }
        else
        {
            start = count;
        }
        blend (converted, dry, numChannels, 0, start);
    }
    blend (converted, dry, numChannels, start, count - start);
}

void BypassCrossfade::blend (juce::AudioBuffer<float>& converted, juce::AudioBuffer<float>& dry, int numChannels,
                             int start, int count) noexcept
{
    if (count <= 0)
        return;
    // Each voice is scaled by its own ramp over the span, and their sum replaces the converted
    // samples.
    convertedGain.apply (converted, numChannels, start, count);
    dryGain.apply (dry, numChannels, start, count);
    for (int c = 0; c < numChannels; ++c)
        converted.addFrom (c, start, dry, c, start, count);
}

} // namespace ambrel
