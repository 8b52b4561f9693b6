#pragma once

#include "audio/ProcessorBase.h"

#include <atomic>
#include <vector>

// Lowers the background pair (channels 0 and 1) while the voice key on
// channel 2 is loud, with hysteresis between a start and an end threshold.
class DuckingProcessor : public ProcessorBase
{
public:
    static constexpr int windowLength = 4410; // key samples at every rate

    DuckingProcessor();

    const juce::String getName() const override;

    // Message thread, while the graph does not render this node.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    float getTargetGain() const noexcept { return targetGain; }

    // Written on the audio thread, read by the ducking indicators without a lock.
    std::atomic<float> currentGain { 1.0f };
    std::atomic<bool> isDucking { false };

private:
    void updateTargetGain();

    juce::AudioParameterChoice* level = nullptr; // owned by the processor's parameter list

    // Audio thread state, reset in prepareToPlay.
    float targetGain = 1.0f;
    std::vector<double> keyWindow;
    double keySum = 0.0;
    int keyIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuckingProcessor)
};
