#pragma once

#include "audio/BypassCrossfade.h"
#include "audio/GainRamp.h"
#include "audio/ProcessorBase.h"

#include "engine/Larynth.h"
#include "package/Pupack.h"
#include "toolkit/HandOver.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ambrel
{

// Runs the voice-conversion engine on the mono voice: each block is
// resampled from the device rate to the model's engine rate, converted in
// place and resampled back. Bypass is the graph node's flag, which makes the
// graph call processBlockBypassed: the voice crossfades to its dry form while
// the conversion runs on, which then stops until the bypass ends.
//
// A model hand-over or a preparation builds a whole new engine on the calling
// thread while the current one keeps playing, and hands it to the audio thread,
// which swaps it in at the start of a block without ever waiting; the engine it
// played before is freed on the calling thread at the next hand-over. A new
// model's engine waits until the voice in play has faded out (5 ms), so the
// change never cuts it; the new engine's own start-up silence and fade-in follow.
// Where no converted voice is heard (no model, or bypassed) and for a
// preparation, whose engine comes in the device's silent gap, it is taken at once.
//
// While the engine rests on silence, blocks of zeros skip the resamplers and the engine once the
// resamplers' histories hold only zeros: they would give zeros, and the engine takes up its rest
// where it left it when input comes.
class LarynthProcessor : public ProcessorBase
{
public:
    LarynthProcessor();
    ~LarynthProcessor() override;

    // Message thread, caller holding the audio service's lock (taken first).
    // The package stays owned by the caller; null hands over no model.
    void setPupack (Pupack* pupack);
    Pupack* getCurrentPupack() const;

    // Message thread: builds an engine for the device rate and block size, unless the engine built
    // last was built for them, the same package and the same settings fixed at a build.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Message thread: builds the engine a coming preparation for this rate and block size will
    // need and keeps it back, so the current engine plays on until the preparation offers it.
    void buildAhead (double sampleRate, int maximumExpectedSamplesPerBlock);

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ProcessorBase::processBlockBypassed;

    // Message thread: of the latest hand-over or preparation.
    double getModelSampleRate() const;
    int getEngineBlockSize() const;
    // Message thread: the engine built last, which the audio thread plays from its next block
    // on, or from the end of the fade-out of the voice in play. Settings other than those fixed
    // at its build change as blocks mirror the parameters.
    const Larynth& getEngine() const;

    // The first rate the package holds all model files for; 44100 without one.
    static double chooseEngineRate (const std::vector<double>& supportedRates);
    // Samples at the engine rate for one device block, truncated.
    static int computeEngineBlockSize (int hostBlockSize, double hostSampleRate, double modelSampleRate);

private:
    // One engine built for one model, device rate and block size, with everything its blocks
    // need, so that a block never allocates.
    struct Conversion
    {
        Larynth engine;
        Pupack* pupack = nullptr;
        double modelSampleRate = 0.0;
        double hostSampleRate = 0.0;
        int hostBlockSize = 0;
        int engineBlockSize = 0;
        bool builtGateOn = false, builtLimiterOn = false; // fixed at the build
        juce::AudioBuffer<float> inputResampled;  // 1 x engineBlockSize
        juce::AudioBuffer<float> outputResampled; // 1 x hostBlockSize
        juce::AudioBuffer<double> engineWork;     // 1 x engineBlockSize
        juce::AudioBuffer<float> engineWorkFloat; // 1 x engineBlockSize
        juce::AudioBuffer<float> doubleBridge;    // 1 x hostBlockSize, for double-precision blocks
        juce::AudioBuffer<float> dryVoice;        // 1 x hostBlockSize, while the bypass crossfades
        juce::LagrangeInterpolator toEngine;
        juce::LagrangeInterpolator fromEngine;
        // Device samples in a row that came in and went out as zeros while the engine rested.
        int restingSamples = 0;
    };

    // Caller holding controlLock.
    void build (double sampleRate, int maximumExpectedSamplesPerBlock);
    std::unique_ptr<Conversion> buildConversion (double sampleRate, int maximumExpectedSamplesPerBlock) const;
    bool builtFor (const Conversion& c, double sampleRate, int maximumExpectedSamplesPerBlock) const;
    void render (juce::AudioBuffer<float>& buffer, bool converted);
    Conversion& conversionForBlock();
    void process (Conversion& c, juce::AudioBuffer<float>& buffer);
    void mirrorParameters (Larynth& engine);
    static void convertChunk (Conversion& c, float* samples, int count);

    juce::AudioParameterBool* noiseGateOnOff = nullptr; // owned by the processor's parameter list
    juce::AudioParameterFloat* noiseGateLevel = nullptr;
    juce::AudioParameterFloat* gvCoefficient = nullptr;
    juce::AudioParameterBool* adaptiveLimiterOnOff = nullptr;

    // The message thread's record of the hand-overs, guarded by controlLock, which the audio
    // thread never takes.
    juce::CriticalSection controlLock;
    Pupack* currentPupack = nullptr;
    double modelSampleRate = 0.0;
    double hostSampleRate = 0.0;
    int hostBlockSize = 0;
    int engineBlockSize = 0;

    // The engine settings as the audio thread last mirrored them from the parameters; a new
    // build starts from them, as a rebuilt engine kept its settings.
    std::atomic<bool> mirroredGateOn;
    std::atomic<double> mirroredGateLevel;
    std::atomic<double> mirroredGv;
    std::atomic<bool> mirroredLimiterOn;

    orvik::HandOver<Conversion> conversions;
    std::unique_ptr<Conversion> builtAhead; // guarded by controlLock, not yet offered

    // Set with each offer, under controlLock: whether the voice in play fades out before the
    // audio thread takes the engine offered (a model's), or not (a preparation's).
    std::atomic<bool> fadeOutFirst { false };

    // Audio thread. The gain on the converted voice: 1, but for the fade-out before a new model's
    // engine is taken.
    BypassCrossfade bypassFade;
    GainRamp voiceFade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LarynthProcessor)
};

} // namespace ambrel
