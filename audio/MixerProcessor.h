#pragma once

#include "audio/GainRamp.h"
#include "audio/ProcessorBase.h"

#include "toolkit/MixPeakGuard.h"

// Sums the voice pair (inputs 0, 1) and the background pair (inputs 2, 3)
// into one stereo output: (A x voice + B x background) x Out. The sum can
// go beyond full scale; a peak guard keeps the output within it, so the
// device, the recorder and the output meter all get the same bounded mix.
// A change of any of the three gains ramps over a few milliseconds, carried
// from one block, and one chunk, to the next.
class MixerProcessor : public ProcessorBase
{
public:
    MixerProcessor();

    const juce::String getName() const override;

    // Message thread, while the graph does not render this node.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    void mixChunk (juce::AudioBuffer<float>& buffer, int start, int length);

    juce::AudioParameterFloat* channelAGain = nullptr; // owned by the processor's parameter list
    juce::AudioParameterFloat* channelBGain = nullptr;
    juce::AudioParameterFloat* outputGain = nullptr;

    // Audio thread, after prepareToPlay.
    ambrel::GainRamp channelARamp, channelBRamp, outputRamp;

    // Sized in prepareToPlay, used only on the audio thread.
    juce::AudioBuffer<float> voiceScratch;
    juce::AudioBuffer<float> backgroundScratch;
    orvik::MixPeakGuard peakGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerProcessor)
};
