#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{

// One block through a processor, as the graph hands it over (no MIDI).
inline void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

} // namespace testsupport
