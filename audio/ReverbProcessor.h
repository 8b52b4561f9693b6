#pragma once

#include "audio/ProcessorBase.h"

// Room for the stereo voice, with six named room types ("programs") that
// set room size, damping and width together.
class ReverbProcessor : public ProcessorBase
{
public:
    // Programs from the embedded "reverb.xml".
    ReverbProcessor();

    // Programs from the given program document (tests, tools).
    explicit ReverbProcessor (const juce::String& programXml);

    // The text of the embedded "reverb.xml".
    static juce::String getEmbeddedProgramXml();

    const juce::String getName() const override;

    // Message thread, while the graph does not render this node.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;

    // Applies the program's values even when it is already the current
    // program, so a rebuilt graph can restore a stored program 0 in full.
    void applyProgram (int index);

private:
    juce::AudioParameterFloat* dryLevel = nullptr; // owned by the processor's parameter list
    juce::AudioParameterFloat* wetLevel = nullptr;
    juce::AudioParameterFloat* roomSize = nullptr;
    juce::AudioParameterFloat* damping = nullptr;
    juce::AudioParameterFloat* width = nullptr;
    juce::AudioParameterFloat* freezeMode = nullptr;

    // Input and output at or below this (-120 dBFS) count as silent; quiet for longer than the
    // room's longest path (about 80 ms), its tail has died away.
    static constexpr float silentLevel = 1.0e-6f;
    static constexpr double restAfterSeconds = 0.1;

    juce::Reverb reverb; // audio thread, reset and prepared on the message thread
    int restAfterSamples = 4800;
    int quietSamples = 0; // audio thread: silent in and out for this long
    juce::ValueTree programTree;
    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
