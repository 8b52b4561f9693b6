/*
 * Gives every virtual a default that does nothing: an empty name, no MIDI, no tail, no editor, no
 * programs, and state neither saved nor restored.
 */
#include "audio/ProcessorBase.h"

// The framework's default layout: one main stereo input bus and one main
// stereo output bus. The graph owner sets the real channel counts later.
ProcessorBase::ProcessorBase()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo())
                                .withOutput ("Output", juce::AudioChannelSet::stereo()))
{
}

const juce::String ProcessorBase::getName() const { return {}; }

void ProcessorBase::prepareToPlay (double, int) {}
void ProcessorBase::releaseResources() {}
// An empty processBlock leaves the buffer as the graph passed it, so a node that overrides neither
// overload passes audio through.
void ProcessorBase::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void ProcessorBase::processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

bool ProcessorBase::acceptsMidi() const { return false; }
bool ProcessorBase::producesMidi() const { return false; }
double ProcessorBase::getTailLengthSeconds() const { return 0.0; }

juce::AudioProcessorEditor* ProcessorBase::createEditor() { return nullptr; }
bool ProcessorBase::hasEditor() const { return false; }

// Zero programs; the other program calls ignore their index and name.
int ProcessorBase::getNumPrograms() { return 0; }
int ProcessorBase::getCurrentProgram() { return 0; }
void ProcessorBase::setCurrentProgram (int) {}
const juce::String ProcessorBase::getProgramName (int) { return {}; }
void ProcessorBase::changeProgramName (int, const juce::String&) {}

// Nothing is written or read, so a node keeps no state across sessions through these calls.
void ProcessorBase::getStateInformation (juce::MemoryBlock&) {}
void ProcessorBase::setStateInformation (const void*, int) {}
