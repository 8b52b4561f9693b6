#pragma once

#include "audio/ProcessorBase.h"

#include "toolkit/AmbNoiseGate.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace ambrel
{

// Silences the microphone between utterances, before the voice conversion.
// One user parameter p sets the gate's trigger level 0.1 x p x p.
class NoiseGateProcessor : public ProcessorBase, private juce::Timer
{
public:
    NoiseGateProcessor();
    ~NoiseGateProcessor() override;

    const juce::String getName() const override;

    // Message thread, while the graph does not render this node: a new gate
    // each time, so its look-ahead and envelope start afresh.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // The trigger level for a parameter value, in single precision.
    static float triggerLevelFor (float parameterValue);

    // The gate in use, or null before the first prepareToPlay.
    const amb::NoiseGate* getGate() const noexcept { return gate.get(); }

    // Message thread (a timer calls it): shows the parameter the level the gate uses, as the
    // audio thread last read it back, notifying the parameter's listeners. Nothing happens
    // when the parameter has moved since that block. True when the mirror has settled: the last
    // block read the parameter as it is and mirrored it unchanged.
    bool publishMirror();

private:
    void timerCallback() override;
    void gateChunk (juce::AudioBuffer<float>& buffer, int start, int length);

    juce::AudioParameterFloat* triggerLevel = nullptr; // owned by the processor's parameter list

    // The parameter value a block read and the value it mirrors back, as two floats' bits; the
    // audio thread writes, the message thread publishes, so no listener runs on the audio thread.
    std::atomic<std::uint64_t> mirror { 0 };

    // Replaced in prepareToPlay, used only on the audio thread in between.
    std::unique_ptr<amb::NoiseGate> gate;
    juce::AudioBuffer<double> work;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGateProcessor)
};

} // namespace ambrel
