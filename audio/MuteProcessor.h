#pragma once

#include "audio/ProcessorBase.h"

// Silences its block while "Mute Enable" is on.
class MuteProcessor : public ProcessorBase
{
public:
    MuteProcessor();

    const juce::String getName() const override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    juce::AudioParameterBool* enable = nullptr; // owned by the processor's parameter list

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MuteProcessor)
};
