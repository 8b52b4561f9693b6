#pragma once

#include "audio/ProcessorBase.h"

// The package's offset gain on the converted voice, in decibels.
class GainProcessor : public ProcessorBase
{
public:
    GainProcessor();

    const juce::String getName() const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    juce::AudioParameterFloat* offsetDecibel = nullptr; // owned by the processor's parameter list

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
