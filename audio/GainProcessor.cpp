#include "audio/GainProcessor.h"

GainProcessor::GainProcessor()
{
    auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Offset Decibel", 1 }, "Offset Decibel",
                                                          juce::NormalisableRange<float> (-12.0f, 12.0f), 0.0f);
    offsetDecibel = p.get();
    addParameter (p.release());
}

const juce::String GainProcessor::getName() const { return "Gain"; }

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.applyGain (juce::Decibels::decibelsToGain (offsetDecibel->get()));
}
