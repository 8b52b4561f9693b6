#pragma once
// A node of the caller's own beside the service's processors: it counts the blocks the graph
// hands it and the graph's preparations of it, and notes the floating-point mode of the thread
// that runs the blocks. The graph runs every node once per block, connected or not, and prepares
// the nodes added since its last rebuild all in its next one. What it sees goes to a record of the caller's, which
// outlives the probe when the service rebuilds its graph.

#include <juce_audio_processors/juce_audio_processors.h>

#include <xmmintrin.h>

#include <atomic>
#include <memory>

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

    struct Seen
    {
        std::atomic<long> blocks { 0 };
        std::atomic<long> preparations { 0 };
        std::atomic<unsigned> mode { 0 }; // in the last block
    };

    explicit GraphProbe (Seen& record)
        : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::mono(), true))
        , seen (record)
    {
    }

    // A probe added to the graph, which owns it: with a synchronous update the graph's next block
    // runs it.
    static void addTo (juce::AudioProcessorGraph& graph, Seen& record,
                       juce::AudioProcessorGraph::UpdateKind update = juce::AudioProcessorGraph::UpdateKind::sync)
    {
        graph.addNode (std::make_unique<GraphProbe> (record), {}, update);
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        seen.mode.store (floatMode());
        seen.blocks.fetch_add (1);
    }

    const juce::String getName() const override { return "GraphProbe"; }
    void prepareToPlay (double, int) override { seen.preparations.fetch_add (1); }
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

private:
    Seen& seen;
};

} // namespace testsupport
