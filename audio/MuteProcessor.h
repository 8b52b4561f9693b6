#pragma once

#include "audio/GainRamp.h"
#include "audio/ProcessorBase.h"

// Silences its block while "Mute Enable" is on. Muting and un-muting ramp over a few
// milliseconds; a muted block after the ramp is exact zeros.
class MuteProcessor : public ProcessorBase
{
public:
    MuteProcessor();

    const juce::String getName() const override;

    // Message thread, while the graph does not render this node.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    juce::AudioParameterBool* enable = nullptr; // owned by the processor's parameter list
    ambrel::GainRamp gain;                      // audio thread, after prepareToPlay

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MuteProcessor)
};
