/*
 * Copies channel 0 to channel 1 and halves every channel; blocks with fewer than two channels pass
 * unchanged.
 */
#include "audio/MonoToStereoProcessor.h"

MonoToStereoProcessor::MonoToStereoProcessor() = default;

const juce::String MonoToStereoProcessor::getName() const { return "MonoToStereo"; }

void MonoToStereoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (getTotalNumOutputChannels() < 2 || buffer.getNumChannels() < 2)
        return;

    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    buffer.applyGain (0.5f);
}
