/*
 * Ramps one gain toward 0 while "Enable" is on and toward 1 while off, over every channel.
 */
#include "audio/MuteProcessor.h"

MuteProcessor::MuteProcessor()
{
    auto p = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "Enable", 1 }, "Mute Enable", false);
    enable = p.get();
    addParameter (p.release());
}

const juce::String MuteProcessor::getName() const { return "Mute"; }

void MuteProcessor::prepareToPlay (double sampleRate, int) { gain.prepare (sampleRate); }

void MuteProcessor::reset()
{
    // Turns a mute off through the notifying setter, so listeners see it.
    if (enable->get())
        enable->setValueNotifyingHost (0.0f);
}

void MuteProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    gain.setTarget (enable->get() ? 0.0f : 1.0f);
    gain.apply (buffer, buffer.getNumChannels(), 0, buffer.getNumSamples());
}
