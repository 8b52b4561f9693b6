/*
 * Builds and runs the conversion chain. prepare() checks the model and rate, then buildEngine()
 * loads dyn.win and the rate's four model files. It creates the converter, and optionally the
 * gate, the delay, limiter and peak guard, and the pitch shifter. Only a build that completes
 * marks the engine ready. process() collects input into frames of frameLength samples, handing out
 * the previous frame's output in their place. Each full frame goes through the silence idler and
 * the chain, then the post-build silence or the onset fade.
 */
#include "engine/Larynth_private.h"

#include "engine/EngineRates.h"
#include "engine/ModelFileBuffer.h"
#include "engine/ModelFileCheck.h"
#include "engine/PeakGuard.h"
#include "engine/RtvcClass.h"
#include "engine/adaptiveLimiter.h"
#include "package/PupackError.h"
#include "package/Pupack_private.h"
#include "toolkit/Delay.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/NoiseGate.h"
#include "toolkit/PitchShifter.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace
{
using engine_rates::hopMs;
using engine_rates::RateParameters;

const RateParameters* parametersFor (double rate) { return engine_rates::find (rate); }

int frameLengthFor (int fs)
{
    // At a 5 ms hop, 44100 gives 220.5, which rounds to 221, and 16000 gives 80.
    return (int) std::lround (fs * hopMs / 1000.0); // half away from zero
}
} // namespace

Larynth_private::Larynth_private() = default;

Larynth_private::~Larynth_private() { releaseEngine(); }

void Larynth_private::setModel (Pupack_private* newModel)
{
    // Models are never owned here; the owner keeps them.
    model = newModel;
    // Dropping readiness makes process() leave samples untouched until prepare() builds for the
    // new model.
    modelOwned = false;
    engineReady = false;
}

void Larynth_private::setSampleRate (double rate)
{
    // A rate the table does not know is ignored, and a new rate takes effect only at the next
    // prepare().
    if (parametersFor (rate) != nullptr)
        sampleRate = rate;
}

void Larynth_private::setNoiseGateLevel (double level)
{
    // Stored clamped, so it compares equal to the gate's own clamped level.
    if (std::isnan (level))
        return;
    // The new level reaches a running gate at the next process() call, which compares it with the
    // gate's level.
    noiseGateLevel = std::clamp (level, 0.0, 1.0);
}

int Larynth_private::prepare()
{
    // Cleared first, so every failure below leaves process() passing input through unchanged.
    engineReady = false;
    if (model == nullptr)
        return larynthOk;

    if (! model->isParsed())
    {
        if (model->getError() == pupackNoData)
            return larynthNoData;
        if (! model->ensureParsed())
            return larynthPackageError + (model->getError() != 0 ? model->getError() : pupackBadDescription);
    }
    if (! model->supportsSampleRate (sampleRate))
        return larynthRateNotSupported;

    try
    {
        // Any std::exception from the build becomes larynthBuildException, and readiness stays
        // false.
        return buildEngine();
    }
    catch (const std::exception&)
    {
        return larynthBuildException;
    }
}

int Larynth_private::process (double* samples, int count)
{
    // Without a built chain the samples are returned as they came.
    if (! engineReady || model == nullptr)
        return 0;

    double* frame = work.data();
    // work holds two frames: the frame being filled, then scratch for the bounded input and the
    // dry reference.
    double* scratch = work.data() + frameLength;
    while (count > 0)
    {
        // Never more than the room left in the frame. With frameLength 80, fill 70 and 30 samples,
        // this takes 10, runs the frame, then takes 20.
        const int n = std::min (count, frameLength - fill);
        // Bounded before anything keeps state: the gate's envelope and the shifter's ring would
        // carry a NaN or a huge sample on for good.
        std::transform (samples, samples + n, scratch, boundedInput);
        if (noiseGate != nullptr)
        {
            // Checked on every chunk, so a level change reaches the gate without a rebuild.
            if (noiseGateLevel != noiseGate->getTriggerLevel())
                noiseGate->setTriggerLevel (noiseGateLevel);
            const double* in[] = { scratch };
            double* out[] = { scratch };
            noiseGate->process (out, in, n);
        }

        // Out goes the previous frame's result, in comes the new input.
        std::copy (frame + fill, frame + fill + n, samples);
        // Positions fill ... fill + n held the last runFrame() output; swapping them for new input
        // gives exactly one frame of latency.
        std::copy (scratch, scratch + n, frame + fill);

        fill += n;
        samples += n;
        count -= n;
        // runFrame() replaces the whole frame with its output, which the next frame's fills hand
        // out.
        if (fill == frameLength)
            runFrame();
    }
    return 0;
}

void Larynth_private::runFrame()
{
    double* frame = work.data();
    double* scratch = work.data() + frameLength;

    // The idler decides whether this frame rests, wakes after a rest, or runs as usual.
    const auto step = idle.admit (frame);
    if (step == SilenceIdle::Step::rest)
    {
        // Resting after the build's silence: no speech was under way at the start.
        onsetFade.drop();
        fill = 0;
        return;
    }
    if (step == SilenceIdle::Step::wake)
        for (int i = 0; i < idle.getPrimingCount(); ++i)
            runChain (idle.primingFrame (i), scratch);

    runChain (frame, scratch);
    idle.finish (frame);

    // For the first frames after a build the chain still runs, so its state keeps up, but its
    // output is replaced by zeros.
    if (mSilence > 0)
    {
        std::fill (frame, frame + frameLength, 0.0);
        --mSilence;
    }
    else
    {
        // The fade applies only once the silent frames are over.
        onsetFade.process (frame, frameLength);
    }
    fill = 0;
}

// Pitch shifter, dry reference, converter, limiter and peak guard over one frame, in place.
void Larynth_private::runChain (double* frame, double* scratch)
{
    // Shifting comes first, so the dry reference and the converter both see the shifted signal.
    if (pitchShifter != nullptr)
        pitchShifter->processFrame (frame, frame, frameLength);

    if (delay != nullptr)
        for (int i = 0; i < frameLength; ++i)
            scratch[i] = delay->swap (frame[i]);

    // The converter takes one frame, and exactly frameLength samples are popped back out of it.
    converter->pushFrame (frame);
    for (int i = 0; i < frameLength; ++i)
        frame[i] = converter->popSample();

    if (limiter != nullptr)
        limiter->process (frame, scratch, frame, frameLength);
    if (peakGuard != nullptr)
        peakGuard->process (frame, frameLength);
}

void Larynth_private::setGvCoefficient (double value)
{
    if (std::isnan (value))
        return;
    // A NaN is ignored. A built converter gets the new weight now; otherwise buildEngine() passes
    // it on.
    gvCoefficient = std::clamp (value, 0.0, 1.0);
    if (converter != nullptr)
    {
        converter->setGvWeight (gvCoefficient * 100.0 / 100.0);
        orvik::diag::post (orvik::diag::Stream::out, "GV coefficient is set to %lf\n", gvCoefficient);
    }
}

int Larynth_private::buildEngine()
{
    const RateParameters& p = *parametersFor (sampleRate);
    const int fs = (int) sampleRate;

    // The shifter's buffers hold one frame at up to twice the rate; a ratio this close to 1
    // gets no shifter, since the stretcher would pass through while the resampler drifts.
    const float pitch = (float) model->getPitch();
    // The pitch is checked before anything is torn down, so a bad ratio leaves the previous
    // converter in place.
    if (! std::isfinite (pitch) || pitch < lowestPitch || pitch > highestPitch)
        return larynthBadPitchRatio;
    const bool shiftPitch = std::abs (pitch - 1.0) > unityPitchTolerance;

    // From here on, a failure leaves no converter.
    converter.reset();

    const int windowIndex = model->findEntry ("dyn.win");
    if (windowIndex < 0)
        return larynthNoDeltaWindow;
    int windowSize = 0;
    // The first read, with no buffer, only reports the entry's size; the second fills a buffer of
    // that size.
    if (model->readEntry (windowIndex, nullptr, 0, windowSize) != pupackOk || windowSize < 0)
        return larynthNoDeltaWindow;
    std::vector<unsigned char> windowBytes ((size_t) windowSize);
    if (model->readEntry (windowIndex, windowBytes.data(), windowBytes.size(), windowSize) != pupackOk)
        return larynthNoDeltaWindow;
    ModelFileBuffer window;
    window.wrap (windowBytes.data(), windowSize);

    ModelFileBuffer gmm, intra, diff, gv;
    // The four files are loaded in this order, and the first failure's code is returned.
    for (auto [buffer, extension] : { std::pair { &gmm, ".gmm" }, std::pair { &intra, ".intragmm" },
                                      std::pair { &diff, ".diffgmm" }, std::pair { &gv, ".gvpf" } })
        if (const int loaded = load_model_file (*buffer, *model, sampleRate, extension, p.order); loaded != larynthOk)
            return loaded;

    // Built in a local, and kept only after both its status and its model files are accepted.
    auto newConverter = std::make_unique<RTVC_CLASS> (sampleRate, p.frameMs, hopMs, p.fftLength, p.order, p.mlpgDelay,
                                                      p.alpha, window.data);
    if (newConverter->status() != 0)
        return larynthNoDeltaWindow;
    // A malformed model file is refused here instead of ending the process.
    if (newConverter->setModel (gmm.data, intra.data, diff.data, gv.data) != 0)
        return larynthModelFileMissing;
    converter = std::move (newConverter);

    orvik::diag::print (orvik::diag::Stream::err, "Power modification disabled.\n");
    converter->setClipping (true);
    orvik::diag::print (orvik::diag::Stream::err, "Clipping limitter enables.\n");
    const double volume = model->getVolume();
    // A NaN volume means unity gain; otherwise the volume is clamped to [0, maxVolume].
    converter->setGain (std::isnan (volume) ? 1.0 : std::clamp (volume, 0.0, maxVolume));
    converter->setGvWeight (gvCoefficient * 100.0 / 100.0);
    orvik::diag::print (orvik::diag::Stream::out, "GV coefficient is set to %lf\n", gvCoefficient);
    // Filter smoothing applies only when the pitch is lowered.
    converter->setFilterSmoothing (shiftPitch && pitch < 1.0f ? loweredVoiceFilterSmoothing : 0.0);

    frameLength = frameLengthFor (fs);
    // Two frames: the frame being filled and its scratch.
    work.assign ((size_t) (2 * frameLength), 0.0);
    fill = 0;
    idle.prepare (frameLength, sampleRate);

    // The gate is rebuilt on every build. When disabled it stays null and process() skips it.
    noiseGate.reset();
    if (noiseGateEnabled)
        noiseGate = std::make_unique<orvik::NoiseGate> (sampleRate, noiseGateLevel, gateAttackSeconds, gateHoldSeconds,
                                                        gateDecaySeconds);

    delay.reset();
    limiter.reset();
    peakGuard.reset();
    // The delay, limiter and peak guard exist together or not at all.
    if (adaptiveLimiterEnabled)
    {
        // The dry reference waits as long as the converter, so the limiter weighs the same moment
        // of speech in both.
        delay = std::make_unique<orvik::Delay> (converter->latency());
        limiter = std::make_unique<adaptiveLimiter> ((int) (2 * sampleRate));
        peakGuard = std::make_unique<PeakGuard> (sampleRate);
    }

    pitchShifter.reset();
    if (shiftPitch)
    {
        pitchShifter = std::make_unique<orvik::PitchShifter> (sampleRate, pitch, frameLength, detectorLowestF0,
                                                              detectorHighestF0);
        // A refused shifter is dropped and the build fails, so readiness stays false even though
        // the converter was built.
        if (! pitchShifter->isValid())
        {
            pitchShifter.reset();
            return larynthPitchShifterRefused;
        }
    }

    // Set only here, after every stage has been built.
    engineReady = true;
    // Each build restarts the silent frames and the onset fade.
    mSilence = silentFramesAfterBuild;
    onsetFade = OnsetFade (sampleRate);
    orvik::diag::print (orvik::diag::Stream::out, "mSilence = %d\n", mSilence);
    return larynthOk;
}

// Frees every stage and the frame buffer; the destructor calls it.
void Larynth_private::releaseEngine()
{
    converter.reset();
    noiseGate.reset();
    delay.reset();
    limiter.reset();
    peakGuard.reset();
    pitchShifter.reset();
    work.clear();
}
