/*
 * Sums the voice pair (channels 0, 1) and background pair (2, 3) into channels 0 and 1 through two
 * scratch buffers sized in prepareToPlay, each of the three 0-to-1 gains smoothed by its own
 * GainRamp, then bounds the whole block with the peak guard. Blocks are mixed in chunks no longer
 * than the scratch.
 */
#include "audio/MixerProcessor.h"

namespace
{
constexpr int numPairChannels = 2;

// The id is also the display name; the processor takes ownership and the returned pointer lives as
// long as it does.
juce::AudioParameterFloat* addGain (juce::AudioProcessor& processor, const char* id)
{
    auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                          juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f);
    auto* raw = p.get();
    processor.addParameter (p.release());
    return raw;
}
} // namespace

MixerProcessor::MixerProcessor()
{
    channelAGain = addGain (*this, "Channel A Gain");
    channelBGain = addGain (*this, "Channel B Gain");
    outputGain = addGain (*this, "Output Gain");
}

const juce::String MixerProcessor::getName() const { return "Mixer"; }

void MixerProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    for (auto* ramp : { &channelARamp, &channelBRamp, &outputRamp })
        ramp->prepare (sampleRate);
    peakGuard.setSampleRate (sampleRate);
    peakGuard.reset();
    // At least one sample, so chunk is never 0 after a preparation and the chunk loop always
    // advances.
    const auto size = juce::jmax (1, maximumExpectedSamplesPerBlock);
    voiceScratch.setSize (numPairChannels, size);
    backgroundScratch.setSize (numPairChannels, size);
    voiceScratch.clear();
    backgroundScratch.clear();
}

void MixerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto chunk = voiceScratch.getNumSamples();

    // Only before prepareToPlay: the block is silenced.
    if (chunk <= 0)
    {
        buffer.clear();
        return;
    }

    // A block longer than the prepared size is mixed in pieces rather than
    // written past the scratch buffers.
    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        mixChunk (buffer, start, juce::jmin (chunk, buffer.getNumSamples() - start));

    // After every chunk, on at most the first two channels.
    peakGuard.process (buffer.getArrayOfWritePointers(), juce::jmin (numPairChannels, buffer.getNumChannels()),
                       buffer.getNumSamples());
}

void MixerProcessor::mixChunk (juce::AudioBuffer<float>& buffer, int start, int length)
{
    // Targets are taken again for each chunk from the parameters.
    channelARamp.setTarget (channelAGain->get());
    channelBRamp.setTarget (channelBGain->get());
    outputRamp.setTarget (outputGain->get());
    // Steady gains go into the copies and sums as before; a ramp scales afterwards.
    const auto a = channelARamp.foldableGain();
    const auto b = channelBRamp.foldableGain();
    const auto out = outputRamp.foldableGain();
    const auto numChannels = buffer.getNumChannels();
    const auto numPairs = juce::jmin (numPairChannels, numChannels);

    // Clearing leaves a pair missing from a narrow buffer adding zero.
    voiceScratch.clear();
    backgroundScratch.clear();

    for (int c = 0; c < numPairChannels; ++c)
    {
        if (c < numChannels)
            voiceScratch.copyFrom (c, 0, buffer.getReadPointer (c, start), length, a);
        if (c + numPairChannels < numChannels)
            backgroundScratch.copyFrom (c, 0, buffer.getReadPointer (c + numPairChannels, start), length, b);
    }
    channelARamp.applyUnfolded (voiceScratch, numPairChannels, 0, length);
    channelBRamp.applyUnfolded (backgroundScratch, numPairChannels, 0, length);

    // Every channel is cleared, so channels 2 and up come out silent.
    for (int c = 0; c < numChannels; ++c)
        buffer.clear (c, start, length);

    for (int c = 0; c < numPairs; ++c)
    {
        buffer.addFrom (c, start, voiceScratch, c, 0, length, out);
        buffer.addFrom (c, start, backgroundScratch, c, 0, length, out);
    }
    outputRamp.applyUnfolded (buffer, numPairs, start, length);
}
