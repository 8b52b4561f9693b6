#pragma once
// A node of the test's own beside the service's processors: it counts the blocks the graph hands
// it and notes the floating-point mode of the thread that runs them. The graph runs every node
// once per block, connected or not.

#include <juce_audio_processors/juce_audio_processors.h>

#include <xmmintrin.h>

#include <atomic>

namespace testsupport
{

class GraphProbe : public juce::AudioProcessor
{
public:
    // The control register's bits for flushing denormal results to zero and reading denormal
    // operands as zero.
    static constexpr unsigned flushToZero = 0x8000;
    static constexpr unsigned denormalsAreZero = 0x0040;
    static unsigned floatMode() { return _mm_getcsr() & (flushToZero | denormalsAreZero); }

    GraphProbe()
        : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::mono(), true))
    {
    }

    // Added to the graph, which owns it; the graph's next block runs it.
    static GraphProbe& addTo (juce::AudioProcessorGraph& graph)
    {
        auto probe = std::make_unique<GraphProbe>();
        auto& added = *probe;
        graph.addNode (std::move (probe));
        return added;
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        modeSeen.store (floatMode());
        blocks.fetch_add (1);
    }

    std::atomic<long> blocks { 0 };
    std::atomic<unsigned> modeSeen { 0 };

    const juce::String getName() const override { return "GraphProbe"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

} // namespace testsupport
