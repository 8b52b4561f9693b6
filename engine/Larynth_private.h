#pragma once
// The engine's state: settings, the model it converts with, and the conversion chain built for
// one engine rate (gate, pitch shifter, converter, dry-reference delay and limiter).

#include "engine/LarynthError.h"
#include "engine/OnsetFade.h"
#include "engine/SilenceIdle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class Pupack_private;
class PeakGuard;
class RTVC_CLASS;
class adaptiveLimiter;
namespace orvik
{
class NoiseGate;
class PitchShifter;
class Delay;
} // namespace orvik

class Larynth_private
{
public:
    // Frames of silence after every build, while the chain settles.
    static constexpr int silentFramesAfterBuild = 25;
    static constexpr double maxVolume = 5.0;
    // A pitch this close to 1 shifts nothing audible; the stretcher would pass through while
    // the resampler still ran at the ratio.
    static constexpr double unityPitchTolerance = 1e-5;
    static constexpr double lowestPitch = 0.5, highestPitch = 2.0;
    static constexpr double detectorLowestF0 = 60, detectorHighestF0 = 400;
    // A lowered voice's harmonics lie dense, and the sidebands of a synthesis filter that steps
    // between mixtures every 5 ms fall between them and read as hoarseness: for a model that
    // lowers the pitch the filter keeps this share of the previous frame's.
    static constexpr double loweredVoiceFilterSmoothing = 0.7;
    static constexpr double gateAttackSeconds = 0.001, gateHoldSeconds = 0.02, gateDecaySeconds = 0.05;
    // Input beyond +-8 (+18 dBFS, far above any real signal) is clamped there and non-finite
    // input zeroed: the chain then only ever sees what a signal can hold, and one bad sample
    // cannot stay in the gate's, the shifter's or the converter's state.
    static constexpr double inputLimit = 8.0;
    static double boundedInput (double v) { return std::isfinite (v) ? std::clamp (v, -inputLimit, inputLimit) : 0.0; }

    Larynth_private();
    Larynth_private (const Larynth_private&) = delete;
    Larynth_private& operator= (const Larynth_private&) = delete;
    virtual ~Larynth_private();

    void setModel (Pupack_private* newModel);
    void setSampleRate (double rate);
    void setGvCoefficient (double value);
    void setNoiseGateLevel (double level);

    int prepare();
    int process (double* samples, int count);

    int getFrameLength() const { return frameLength; }
    int getFill() const { return fill; }
    int getSilentFrames() const { return mSilence; }
    bool isStarting() const { return engineReady && (mSilence > 0 || onsetFade.isActive()); }
    const orvik::NoiseGate* getNoiseGate() const { return noiseGate.get(); }
    const orvik::PitchShifter* getPitchShifter() const { return pitchShifter.get(); }
    const adaptiveLimiter* getLimiter() const { return limiter.get(); }
    const orvik::Delay* getReferenceDelay() const { return delay.get(); }
    const PeakGuard* getPeakGuard() const { return peakGuard.get(); }
    const RTVC_CLASS* getConverter() const { return converter.get(); }
    const SilenceIdle& getSilenceIdle() const { return idle; }

    double sampleRate = 44100;
    double gvCoefficient = 1.0;
    bool noiseGateEnabled = true;
    double noiseGateLevel = 0.005;
    bool adaptiveLimiterEnabled = true;
    Pupack_private* model = nullptr;
    bool modelOwned = false;
    bool engineReady = false;

private:
    int buildEngine();
    void releaseEngine();
    void runFrame();
    void runChain (double* frame, double* scratch);

    int mSilence = 0;
    int frameLength = 0;
    int fill = 0;
    std::vector<double> work; // frame buffer, then a scratch hop
    std::unique_ptr<orvik::NoiseGate> noiseGate;
    std::unique_ptr<orvik::PitchShifter> pitchShifter;
    std::unique_ptr<orvik::Delay> delay;
    std::unique_ptr<adaptiveLimiter> limiter;
    std::unique_ptr<PeakGuard> peakGuard; // with the limiter
    OnsetFade onsetFade;
    std::unique_ptr<RTVC_CLASS> converter;
    SilenceIdle idle;
};
