#include "audio/LarynthProcessor.h"

#include "engine/Larynth_private.h"

namespace ambrel
{

namespace
{
constexpr double noModelRate = 44100.0;
}

juce::CriticalSection& LarynthProcessor::getEngineLock()
{
    static juce::CriticalSection lock;
    return lock;
}

LarynthProcessor::LarynthProcessor()
{
    auto gateOn = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "NoiseGateOnOff", 1 },
                                                              "Noise Gate Enable", true);
    auto gateLevel = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "NoiseGateLevel", 1 },
                                                                  "Noise Gate Level",
                                                                  juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);
    auto gv = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "GVCoefficient", 1 }, "GV coefficient",
                                                           juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f);
    auto limiterOn = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "AdaptiveLimiterOnOff", 1 },
                                                                 "Adaptive Limiter Enable", false);
    noiseGateOnOff = gateOn.get();
    noiseGateLevel = gateLevel.get();
    gvCoefficient = gv.get();
    adaptiveLimiterOnOff = limiterOn.get();
    addParameter (gateOn.release());
    addParameter (gateLevel.release());
    addParameter (gv.release());
    addParameter (limiterOn.release());

    const juce::ScopedLock sl (getEngineLock());
    engine = std::make_unique<Larynth>();
}

LarynthProcessor::~LarynthProcessor()
{
    const juce::ScopedLock sl (getEngineLock());
    engine.reset();
}

double LarynthProcessor::chooseEngineRate (const std::vector<double>& supportedRates)
{
    // A package that supports no rate runs like no package; its engine build
    // then fails and the voice passes unconverted.
    return supportedRates.empty() ? noModelRate : supportedRates.front();
}

int LarynthProcessor::computeEngineBlockSize (int hostBlockSize, double hostSampleRate, double modelSampleRate)
{
    if (hostBlockSize <= 0 || hostSampleRate <= 0.0)
        return 0;

    return static_cast<int> (hostBlockSize * (modelSampleRate / hostSampleRate));
}

void LarynthProcessor::setPupack (Pupack* pupack)
{
    const juce::ScopedLock sl (getEngineLock());

    engine->setModel (pupack != nullptr ? pupack->getPrivate() : nullptr);
    currentPupack = pupack;
    modelSampleRate = pupack != nullptr ? chooseEngineRate (pupack->getPrivate()->getSupportedRates()) : noModelRate;

    prepareToPlay (getSampleRate(), getBlockSize());
}

Pupack* LarynthProcessor::getCurrentPupack() const
{
    const juce::ScopedLock sl (getEngineLock());
    return currentPupack;
}

double LarynthProcessor::getModelSampleRate() const
{
    const juce::ScopedLock sl (getEngineLock());
    return modelSampleRate;
}

int LarynthProcessor::getEngineBlockSize() const
{
    const juce::ScopedLock sl (getEngineLock());
    return engineBlockSize;
}

void LarynthProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (getEngineLock());

    if (sampleRate <= 0.0 || maximumExpectedSamplesPerBlock <= 0)
        return;

    hostSampleRate = sampleRate;
    hostBlockSize = maximumExpectedSamplesPerBlock;
    engineBlockSize = computeEngineBlockSize (hostBlockSize, hostSampleRate, modelSampleRate);

    // Every buffer the blocks need is sized here, none on the audio thread.
    const auto engineSamples = juce::jmax (1, engineBlockSize);
    inputResampled.setSize (1, engineSamples);
    outputResampled.setSize (1, hostBlockSize);
    engineWork.setSize (1, engineSamples);
    engineWorkFloat.setSize (1, engineSamples);
    doubleBridge.setSize (1, hostBlockSize);
    toEngine.reset();
    fromEngine.reset();

    engine->setSampleRate (modelSampleRate);
    engine->prepare(); // a failed build leaves the engine passing blocks unchanged
}

void LarynthProcessor::releaseResources() {}

void LarynthProcessor::mirrorParameters()
{
    auto& settings = engine->getPrivate();

    if (const auto on = noiseGateOnOff->get(); settings.noiseGateEnabled != on)
        engine->setNoiseGateEnabled (on);

    if (const auto level = static_cast<double> (noiseGateLevel->get()); settings.noiseGateLevel != level)
        engine->setNoiseGateLevel (level);

    if (const auto gv = static_cast<double> (gvCoefficient->get()); settings.gvCoefficient != gv)
        engine->setGvCoefficient (gv);

    if (const auto on = adaptiveLimiterOnOff->get(); settings.adaptiveLimiterEnabled != on)
        engine->setAdaptiveLimiterEnabled (on);
}

void LarynthProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (getEngineLock());

    mirrorParameters();

    if (engineBlockSize <= 0 || buffer.getNumChannels() < 1)
        return;

    // A block longer than prepared is converted in prepared-size pieces; each
    // piece sets its own engine sample count, so nothing is read or written
    // past either buffer.
    auto* samples = buffer.getWritePointer (0);
    for (int start = 0; start < buffer.getNumSamples(); start += hostBlockSize)
        convertChunk (samples + start, juce::jmin (hostBlockSize, buffer.getNumSamples() - start));
}

void LarynthProcessor::convertChunk (float* samples, int count)
{
    const auto engineCount = computeEngineBlockSize (count, hostSampleRate, modelSampleRate);

    if (engineCount <= 0)
        return;

    auto* in = inputResampled.getWritePointer (0);
    toEngine.process (static_cast<double> (static_cast<float> (count) / static_cast<float> (engineCount)), samples, in,
                      engineCount, count, 0);

    auto* work = engineWork.getWritePointer (0);
    for (int i = 0; i < engineCount; ++i)
        work[i] = static_cast<double> (in[i]);

    engine->process (work, engineCount);

    auto* converted = engineWorkFloat.getWritePointer (0);
    for (int i = 0; i < engineCount; ++i)
        converted[i] = static_cast<float> (work[i]);

    auto* out = outputResampled.getWritePointer (0);
    fromEngine.process (static_cast<double> (static_cast<float> (engineCount) / static_cast<float> (count)), converted,
                        out, count, engineCount, 0);

    juce::FloatVectorOperations::copy (samples, out, count);
}

void LarynthProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedLock sl (getEngineLock());

    if (buffer.getNumChannels() < 1 || hostBlockSize <= 0)
        return;

    auto* samples = buffer.getWritePointer (0);

    for (int start = 0; start < buffer.getNumSamples(); start += hostBlockSize)
    {
        const auto count = juce::jmin (hostBlockSize, buffer.getNumSamples() - start);
        auto* bridge = doubleBridge.getWritePointer (0);
        for (int i = 0; i < count; ++i)
            bridge[i] = static_cast<float> (samples[start + i]);

        juce::AudioBuffer<float> piece (doubleBridge.getArrayOfWritePointers(), 1, count);
        processBlock (piece, midi);

        for (int i = 0; i < count; ++i)
            samples[start + i] = static_cast<double> (bridge[i]);
    }
}

} // namespace ambrel
