#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The framework library links and runs headless: a processor graph renders silence.
TEST (Framework, GraphRendersHeadless)
{
    juce::AudioProcessorGraph graph;
    graph.setPlayConfigDetails (1, 2, 48000.0, 256);
    graph.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    graph.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    graph.releaseResources();
}
