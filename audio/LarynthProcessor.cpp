/*
 * Converts channel 0 of each block through a voice engine, resampling between the host rate and
 * the package's model rate. Each Conversion bundles an engine with every buffer it needs; build
 * and buildAhead make them on the message thread under controlLock and hand them over through
 * conversions' offer. The audio thread takes an offer in conversionForBlock, fading a heard
 * converted voice out first after a package change. Parameters are mirrored onto the playing
 * engine each block, and the mirrored values set up the next engine built. The bypass crossfade
 * mixes the dry voice back in while it is needed.
 */
#include "audio/LarynthProcessor.h"

#include "audio/SilentBlock.h"

#include "platform/StartupTrace.h"

namespace ambrel
{

namespace
{
// The model rate used with no package, or with a package that lists no rate.
constexpr double noModelRate = 44100.0;

// More than the resamplers' histories (a few samples each side) at any rate ratio.
constexpr int restingHistorySamples = 64;
} // namespace

LarynthProcessor::LarynthProcessor()
    : conversions (std::make_unique<Conversion>())
{
    // The raw pointers stay valid because addParameter hands each parameter to the processor,
    // which keeps them for its lifetime.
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

    // Until the first block mirrors the parameters, engines keep the engine's own defaults.
    const auto& defaults = conversions.newest()->engine;
    // buildConversion copies the mirrored values, so an engine built before the first block gets
    // the defaults the default engine has.
    mirroredGateOn = defaults.isNoiseGateEnabled();
    mirroredGateLevel = defaults.getNoiseGateLevel();
    mirroredGv = defaults.getGvCoefficient();
    mirroredLimiterOn = defaults.isAdaptiveLimiterEnabled();
}

LarynthProcessor::~LarynthProcessor() = default;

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

    // Truncates: 512 host samples at 48000 Hz with a 44100 Hz model give 470.4, so 470.
    return static_cast<int> (hostBlockSize * (modelSampleRate / hostSampleRate));
}

void LarynthProcessor::setPupack (Pupack* pupack)
{
    const juce::ScopedLock sl (controlLock);
    currentPupack = pupack;
    modelSampleRate = pupack != nullptr ? chooseEngineRate (pupack->getPrivate()->getSupportedRates()) : noModelRate;
    // An engine built ahead was for the previous package, so prepareToPlay must not adopt it.
    builtAhead.reset();
    // The engine for the new package waits until a heard converted voice has faded out.
    fadeOutFirst.store (true, std::memory_order_release);
    // Uses the processor's current rate and block size; when these are not positive, as before any
    // preparation, build does nothing and prepareToPlay builds later.
    build (getSampleRate(), getBlockSize());
}

Pupack* LarynthProcessor::getCurrentPupack() const
{
    const juce::ScopedLock sl (controlLock);
    return currentPupack;
}

double LarynthProcessor::getModelSampleRate() const
{
    const juce::ScopedLock sl (controlLock);
    return modelSampleRate;
}

int LarynthProcessor::getEngineBlockSize() const
{
    const juce::ScopedLock sl (controlLock);
    return engineBlockSize;
}

const Larynth& LarynthProcessor::getEngine() const
{
    const juce::ScopedLock sl (controlLock);
    return conversions.newest()->engine;
}

void LarynthProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (controlLock);
    // The crossfade is prepared on every preparation, even when the engine stands.
    bypassFade.prepare (sampleRate);

    // The graph prepares a node it has just been given, after the hand-over that built its
    // engine for the same device: that engine stands.
    if (builtFor (*conversions.newest(), sampleRate, maximumExpectedSamplesPerBlock))
        return;

    // An engine built ahead for exactly this preparation is adopted without a rebuild; clearing
    // fadeOutFirst swaps it in without a fade-out.
    if (builtAhead != nullptr && builtFor (*builtAhead, sampleRate, maximumExpectedSamplesPerBlock))
    {
        hostSampleRate = sampleRate;
        hostBlockSize = maximumExpectedSamplesPerBlock;
        engineBlockSize = builtAhead->engineBlockSize;
        fadeOutFirst.store (false, std::memory_order_release);
        conversions.offer (std::move (builtAhead));
        return;
    }

    builtAhead.reset(); // built for a preparation that did not come
    fadeOutFirst.store (false, std::memory_order_release);
    // Nothing matching exists: build anew at the prepared rate and size.
    build (sampleRate, maximumExpectedSamplesPerBlock);
}

void LarynthProcessor::buildAhead (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (controlLock);
    // Repeated calls for the same preparation build at most once; invalid ones build nothing.
    if (sampleRate <= 0.0 || maximumExpectedSamplesPerBlock <= 0
        || builtFor (*conversions.newest(), sampleRate, maximumExpectedSamplesPerBlock)
        || (builtAhead != nullptr && builtFor (*builtAhead, sampleRate, maximumExpectedSamplesPerBlock)))
        return;

    builtAhead = buildConversion (sampleRate, maximumExpectedSamplesPerBlock);
}

bool LarynthProcessor::builtFor (const Conversion& c, double sampleRate, int maximumExpectedSamplesPerBlock) const
{
    // Gate level and GV coefficient are not compared, as mirrorParameters sets them on whichever
    // engine plays. The gate and limiter switches are, so toggling either makes the next
    // preparation rebuild.
    return c.pupack == currentPupack && c.modelSampleRate == modelSampleRate && c.hostSampleRate == sampleRate
           && c.hostBlockSize == maximumExpectedSamplesPerBlock && c.builtGateOn == mirroredGateOn
           && c.builtLimiterOn == mirroredLimiterOn;
}

void LarynthProcessor::build (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (sampleRate <= 0.0 || maximumExpectedSamplesPerBlock <= 0)
        return;

    hostSampleRate = sampleRate;
    hostBlockSize = maximumExpectedSamplesPerBlock;
    // Kept on the processor for getEngineBlockSize, under the caller's lock.
    engineBlockSize = computeEngineBlockSize (hostBlockSize, hostSampleRate, modelSampleRate);

    // Built while the audio thread keeps playing the current engine; a failed build leaves the
    // new engine passing blocks unchanged.
    conversions.offer (buildConversion (sampleRate, maximumExpectedSamplesPerBlock));
}

std::unique_ptr<LarynthProcessor::Conversion> LarynthProcessor::buildConversion (double sampleRate,
                                                                                 int maximumExpectedSamplesPerBlock) const
{
    const platform::StartupPhase phase ("engine");
    auto c = std::make_unique<Conversion>();
    c->pupack = currentPupack;
    c->modelSampleRate = modelSampleRate;
    c->hostSampleRate = sampleRate;
    c->hostBlockSize = maximumExpectedSamplesPerBlock;
    c->engineBlockSize = computeEngineBlockSize (maximumExpectedSamplesPerBlock, sampleRate, modelSampleRate);
    // 512 host samples at 48000 Hz with a 44100 Hz model size the engine-side buffers to 470 and
    // the host-side ones to 512; jmax keeps the engine side at one sample when the size computes
    // to 0.
    const auto hostSamples = c->hostBlockSize;

    // Every buffer the blocks need is sized here, none on the audio thread.
    const auto engineSamples = juce::jmax (1, c->engineBlockSize);
    c->inputResampled.setSize (1, engineSamples);
    c->outputResampled.setSize (1, hostSamples);
    c->engineWork.setSize (1, engineSamples);
    c->engineWorkFloat.setSize (1, engineSamples);
    c->doubleBridge.setSize (1, hostSamples);
    c->dryVoice.setSize (1, hostSamples);

    auto& engine = c->engine;
    // Recorded so builtFor can tell whether this engine matches the switches now mirrored.
    c->builtGateOn = mirroredGateOn;
    c->builtLimiterOn = mirroredLimiterOn;
    engine.setNoiseGateEnabled (mirroredGateOn);
    engine.setNoiseGateLevel (mirroredGateLevel);
    engine.setGvCoefficient (mirroredGv);
    engine.setAdaptiveLimiterEnabled (mirroredLimiterOn);
    engine.setModel (currentPupack != nullptr ? currentPupack->getPrivate() : nullptr);
    engine.setSampleRate (modelSampleRate);
    engine.prepare();
    return c;
}

// Engine and buffers are kept, so a later preparation for the same device finds the newest
// Conversion built for it and returns early.
void LarynthProcessor::releaseResources() {}

void LarynthProcessor::mirrorParameters (Larynth& engine)
{
    // Each parameter is compared to the engine's own value, so an unchanged one costs no setter
    // call; a change goes to the playing engine and into the value later builds copy.
    if (const auto on = noiseGateOnOff->get(); engine.isNoiseGateEnabled() != on)
    {
        engine.setNoiseGateEnabled (on);
        mirroredGateOn = on;
    }

    if (const auto level = static_cast<double> (noiseGateLevel->get()); engine.getNoiseGateLevel() != level)
    {
        engine.setNoiseGateLevel (level);
        // Stores what the engine reports back, the value the next comparison is made against.
        mirroredGateLevel = engine.getNoiseGateLevel();
    }

    if (const auto gv = static_cast<double> (gvCoefficient->get()); engine.getGvCoefficient() != gv)
    {
        engine.setGvCoefficient (gv);
        mirroredGv = engine.getGvCoefficient();
    }

    if (const auto on = adaptiveLimiterOnOff->get(); engine.isAdaptiveLimiterEnabled() != on)
    {
        engine.setAdaptiveLimiterEnabled (on);
        mirroredLimiterOn = on;
    }
}

void LarynthProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { render (buffer, true); }

void LarynthProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    render (buffer, false);
}

void LarynthProcessor::render (juce::AudioBuffer<float>& buffer, bool converted)
{
    bypassFade.follow (converted);
    // Bypassed and faded out: the voice passes as it came and the engine waits, parameters and all.
    if (! bypassFade.convertedNeeded())
        return;
    // Parameters are mirrored only here, on the path where the engine runs.
    process (conversionForBlock(), buffer);
}

LarynthProcessor::Conversion& LarynthProcessor::conversionForBlock()
{
    // The Conversion the audio thread has been playing.
    auto& playing = *conversions.inUseNow();
    if (! conversions.hasOffer())
        return playing;

    // A converted voice that is heard fades out first; the blocks after the fade give silence
    // until the slot lets the new engine be taken.
    const bool heard = playing.engine.isReady() && bypassFade.convertedHeard();
    // Only a heard voice fades; with the engine not ready or the voice bypassed, the offer is
    // taken at once.
    if (heard && fadeOutFirst.load (std::memory_order_acquire) && voiceFade.getTarget() != 0.0f)
        voiceFade.setTarget (0.0f);
    // The old engine keeps playing through the fade-out.
    if (heard && voiceFade.isRamping())
        return playing;

    // acquire can return the Conversion already playing, in which case the fade is left alone.
    auto& next = *conversions.acquire();
    if (&next != &playing)
    {
        // From where a fade-out left the gain, back up over the ramp time: within the new
        // engine's own start-up silence, or over the unconverted voice one without a model passes.
        const auto from = voiceFade.getTarget();
        // prepare makes the next target immediate: the first setTarget puts the gain where the
        // fade left it, the second ramps to 1 from there. From 0 that is 0 to 1 over 240 samples
        // at 48000 Hz; from 1 the second target equals the first and no ramp starts.
        voiceFade.prepare (next.hostSampleRate);
        voiceFade.setTarget (from);
        voiceFade.setTarget (1.0f);
    }
    return next;
}

void LarynthProcessor::process (Conversion& c, juce::AudioBuffer<float>& buffer)
{
    // Mirroring comes before the size check, so parameters reach the engine even when it cannot
    // convert.
    mirrorParameters (c.engine);

    // Only channel 0 is converted; any other channel passes untouched.
    if (c.engineBlockSize <= 0 || buffer.getNumChannels() < 1)
        return;

    // A block longer than prepared is converted in prepared-size pieces; each
    // piece sets its own engine sample count, so nothing is read or written
    // past either buffer.
    auto* samples = buffer.getWritePointer (0);
    // 1300 samples with a hostBlockSize of 512 run as pieces of 512, 512 and 276.
    for (int start = 0; start < buffer.getNumSamples(); start += c.hostBlockSize)
    {
        const auto count = juce::jmin (c.hostBlockSize, buffer.getNumSamples() - start);
        float* chunk[] = { samples + start };
        juce::AudioBuffer<float> converted (chunk, 1, count);
        const bool withDry = bypassFade.dryNeeded();
        // The dry copy must be taken before convertChunk overwrites the piece in place.
        if (withDry)
            c.dryVoice.copyFrom (0, 0, converted, 0, 0, count);
        convertChunk (c, chunk[0], count);
        // The hand-over fade scales the converted voice only, before the dry voice is mixed back.
        voiceFade.apply (converted, 1, 0, count);
        if (withDry)
            bypassFade.mix (converted, c.dryVoice, 1, count, ! c.engine.isStarting());
    }
}

void LarynthProcessor::convertChunk (Conversion& c, float* samples, int count)
{
    // Computed per piece: 276 host samples at 48000 Hz with a 44100 Hz model give 253.
    const auto engineCount = computeEngineBlockSize (count, c.hostSampleRate, c.modelSampleRate);

    if (engineCount <= 0)
        return;

    const bool silentIn = isAllZero (samples, count);
    // Skipped pieces keep their zeros and leave restingSamples where it is, so the skipping
    // continues until sound arrives.
    if (silentIn && c.restingSamples >= restingHistorySamples)
        return; // zeros in, zeros out

    auto* in = c.inputResampled.getWritePointer (0);
    // The ratio is input per output samples, 276 / 253 for the example above.
    c.toEngine.process (static_cast<double> (static_cast<float> (count) / static_cast<float> (engineCount)), samples,
                        in, engineCount, count, 0);

    auto* work = c.engineWork.getWritePointer (0);
    // The engine works on doubles, so the float samples are widened into engineWork and narrowed
    // back after.
    for (int i = 0; i < engineCount; ++i)
        work[i] = static_cast<double> (in[i]);

    c.engine.process (work, engineCount);

    auto* converted = c.engineWorkFloat.getWritePointer (0);
    for (int i = 0; i < engineCount; ++i)
        converted[i] = static_cast<float> (work[i]);

    auto* out = c.outputResampled.getWritePointer (0);
    // The inverse ratio brings engineCount samples back to exactly count.
    c.fromEngine.process (static_cast<double> (static_cast<float> (engineCount) / static_cast<float> (count)),
                          converted, out, count, engineCount, 0);

    juce::FloatVectorOperations::copy (samples, out, count);

    // Counts only while the input is silent, the engine rests and the output is all zero; any
    // sound resets the count to 0.
    c.restingSamples = silentIn && c.engine.isResting() && isAllZero (out, count) ? c.restingSamples + count : 0;
}

void LarynthProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    // The double path always treats the voice as converted.
    bypassFade.follow (true);
    auto& c = conversionForBlock();

    // An unprepared Conversion has a hostBlockSize of 0, which would make the loop below never
    // advance.
    if (buffer.getNumChannels() < 1 || c.hostBlockSize <= 0)
        return;

    auto* samples = buffer.getWritePointer (0);

    for (int start = 0; start < buffer.getNumSamples(); start += c.hostBlockSize)
    {
        const auto count = juce::jmin (c.hostBlockSize, buffer.getNumSamples() - start);
        // count never exceeds hostBlockSize, the size doubleBridge was given.
        auto* bridge = c.doubleBridge.getWritePointer (0);
        for (int i = 0; i < count; ++i)
            bridge[i] = static_cast<float> (samples[start + i]);

        juce::AudioBuffer<float> piece (c.doubleBridge.getArrayOfWritePointers(), 1, count);
        // Each piece is at most one hostBlockSize long, so process handles it in a single pass.
        process (c, piece);

        for (int i = 0; i < count; ++i)
            samples[start + i] = static_cast<double> (bridge[i]);
    }
}

} // namespace ambrel
