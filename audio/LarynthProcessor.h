#pragma once

#include "audio/ProcessorBase.h"

#include "engine/Larynth.h"
#include "package/Pupack.h"

#include <memory>
#include <vector>

namespace ambrel
{

// Runs the voice-conversion engine on the mono voice: each block is
// resampled from the device rate to the model's engine rate, converted in
// place and resampled back. Bypass is the graph node's flag, so a bypassed
// voice never reaches processBlock.
class LarynthProcessor : public ProcessorBase
{
public:
    LarynthProcessor();
    ~LarynthProcessor() override;

    // Message thread, caller holding the audio service's lock (taken first).
    // The package stays owned by the caller; null hands over no model.
    void setPupack (Pupack* pupack);
    Pupack* getCurrentPupack() const;

    // Message thread, while the graph does not render this node: builds the engine.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    double getModelSampleRate() const;
    int getEngineBlockSize() const;
    const Larynth& getEngine() const { return *engine; }

    // The first rate the package holds all model files for; 44100 without one.
    static double chooseEngineRate (const std::vector<double>& supportedRates);
    // Samples at the engine rate for one device block, truncated.
    static int computeEngineBlockSize (int hostBlockSize, double hostSampleRate, double modelSampleRate);

    // Every engine in the process builds, processes and dies under this one
    // recursive lock, so a graph that drops an old processor while a new one
    // builds never runs two engines at once.
    static juce::CriticalSection& getEngineLock();

private:
    void mirrorParameters();
    void convertChunk (float* samples, int count);

    juce::AudioParameterBool* noiseGateOnOff = nullptr; // owned by the processor's parameter list
    juce::AudioParameterFloat* noiseGateLevel = nullptr;
    juce::AudioParameterFloat* gvCoefficient = nullptr;
    juce::AudioParameterBool* adaptiveLimiterOnOff = nullptr;

    // Everything below is guarded by getEngineLock().
    std::unique_ptr<Larynth> engine;
    Pupack* currentPupack = nullptr;
    double modelSampleRate = 0.0;
    double hostSampleRate = 0.0;
    int hostBlockSize = 0;
    int engineBlockSize = 0;

    juce::AudioBuffer<float> inputResampled;  // 1 x engineBlockSize
    juce::AudioBuffer<float> outputResampled; // 1 x hostBlockSize
    juce::AudioBuffer<double> engineWork;     // 1 x engineBlockSize
    juce::AudioBuffer<float> engineWorkFloat; // 1 x engineBlockSize
    juce::AudioBuffer<float> doubleBridge;    // 1 x hostBlockSize, for double-precision blocks
    juce::LagrangeInterpolator toEngine;
    juce::LagrangeInterpolator fromEngine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LarynthProcessor)
};

} // namespace ambrel
