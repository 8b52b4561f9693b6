#pragma once

#include "audio/ProcessorBase.h"

// Splits the mono voice onto two channels at half level each.
class MonoToStereoProcessor : public ProcessorBase
{
public:
    MonoToStereoProcessor();

    const juce::String getName() const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoToStereoProcessor)
};
