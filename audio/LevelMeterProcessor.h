#pragma once

#include "audio/ProcessorBase.h"

#include <atomic>

namespace ambrel
{

// Measures channel 0 over fixed 30 ms windows and publishes the last
// complete window's RMS and peak for the meter widgets. Audio passes through.
class LevelMeterProcessor : public ProcessorBase
{
public:
    LevelMeterProcessor();

    const juce::String getName() const override;

    // Message thread, while the graph does not render this node.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    int getWindowSize() const noexcept { return windowSize; }

    // Written on the audio thread, read by the UI timers without a lock.
    std::atomic<float> rmsLevel { 0.0f };
    std::atomic<float> peakLevel { 0.0f };

private:
    // Owned by the audio thread between prepareToPlay calls.
    juce::AudioBuffer<float> window;
    int windowSize = 0;
    int writeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterProcessor)
};

} // namespace ambrel
