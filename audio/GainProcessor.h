#pragma once

#include "audio/BypassCrossfade.h"
#include "audio/GainRamp.h"
#include "audio/ProcessorBase.h"

// The package's offset gain on the converted voice, in decibels. A change ramps over a few
// milliseconds. The node is bypassed together with the voice conversion's, and the gain then
// follows the conversion's crossfade: it applies to the converted voice only, so the dry voice
// passes as it came.
class GainProcessor : public ProcessorBase
{
public:
    GainProcessor();

    const juce::String getName() const override;

    // Message thread, while the graph does not render this node.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ProcessorBase::processBlock;
    using ProcessorBase::processBlockBypassed;

private:
    void render (juce::AudioBuffer<float>& buffer, bool applied);

    juce::AudioParameterFloat* offsetDecibel = nullptr; // owned by the processor's parameter list

    // Audio thread, after prepareToPlay (the crossfade keeps its own rule for its preparation).
    ambrel::GainRamp gain;
    ambrel::BypassCrossfade bypassFade;
    juce::AudioBuffer<float> dryVoice; // the block as it came, while the crossfade needs it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
