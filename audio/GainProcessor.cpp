/*
 * Scales the block by the offset parameter through a gain ramp. processBlock and
 * processBlockBypassed both go to render, which tells the crossfade whether the gain is applied.
 * While the crossfade needs the dry voice, render works in pieces no longer than dryVoice: it
 * keeps each piece's input there, scales the piece in place, then lets the crossfade mix the two.
 */
#include "audio/GainProcessor.h"

GainProcessor::GainProcessor()
{
    auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Offset Decibel", 1 }, "Offset Decibel",
                                                          juce::NormalisableRange<float> (-12.0f, 12.0f), 0.0f);
    offsetDecibel = p.get();
    addParameter (p.release());
}

const juce::String GainProcessor::getName() const { return "Gain"; }

void GainProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    gain.prepare (sampleRate);
    bypassFade.prepare (sampleRate);
    // Before any preparation dryVoice has no samples, which render's check on chunk catches.
    dryVoice.setSize (juce::jmax (1, getTotalNumInputChannels()), juce::jmax (1, maximumExpectedSamplesPerBlock));
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { render (buffer, true); }

void GainProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    render (buffer, false);
}

void GainProcessor::render (juce::AudioBuffer<float>& buffer, bool applied)
{
    gain.setTarget (juce::Decibels::decibelsToGain (offsetDecibel->get()));
    bypassFade.follow (applied);
    const auto numSamples = buffer.getNumSamples();

    // Crossfade settled on applied: the whole block, every channel, is scaled in place.
    if (! bypassFade.dryNeeded())
    {
        gain.apply (buffer, buffer.getNumChannels(), 0, numSamples);
        return;
    }
    const auto numChannels = juce::jmin (buffer.getNumChannels(), dryVoice.getNumChannels());
    const auto chunk = dryVoice.getNumSamples();
    // Fully bypassed: the block passes unchanged and the ramp does not move on.
    if (! bypassFade.convertedNeeded() || chunk <= 0)
        return;

    // A 1000-sample block with a 512-sample dryVoice runs as pieces of 512 and 488.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto n = juce::jmin (chunk, numSamples - start);
        // The piece refers to the block's own channel data from start, so scaling and mixing write
        // straight into buffer.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, n);
        for (int c = 0; c < numChannels; ++c)
            dryVoice.copyFrom (c, 0, piece, c, 0, n);
        gain.apply (piece, numChannels, 0, n);
        bypassFade.mix (piece, dryVoice, numChannels, n);
    }
}
