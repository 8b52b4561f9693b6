#pragma once
// Pitch shifting without a change of duration: the time stretcher lengthens (or shortens) the
// signal by the pitch ratio, and the resampler reads it back at the ratio's speed.

#include "toolkit/Resampler.h"
#include "toolkit/TimeStretcher.h"

#include <memory>
#include <vector>

namespace orvik
{
class PitchShifter
{
public:
    static constexpr int maxProcSamplesLimit = 8192;
    // One frame asks the stretcher for about ratio * frame samples, which must fit twice a frame.
    static constexpr double lowestRatio = 0.5;
    static constexpr double highestRatio = 2.0;

    // Refuses (isValid() false, nothing allocated) a ratio outside [0.5, 2] or not finite,
    // and maxProcSamples outside 1 .. 8192.
    PitchShifter (double sampleRate, double ratio, int maxProcSamples, double lowestF0, double highestF0);
    virtual ~PitchShifter() = default;

    bool isValid() const { return valid; }
    double getRatio() const { return ratio; }
    int getMaxProcSamples() const { return maxProcSamples; }

    TimeStretcher& getTimeStretcher() { return *stretcher; }
    Resampler& getResampler() { return *resampler; }

    enum Result
    {
        ok = 0,
        overrun = 1,  // the stretcher's input ring took fewer samples than the frame
        underrun = 2, // the stretcher delivered fewer samples than the resampler needs
    };

    // One frame: in and out may be the same buffer, n <= maxProcSamples. Short deliveries are
    // reported (without blocking) and processing goes on with what was delivered.
    int processFrame (const double* in, double* out, int n);

private:
    double ratio;
    int maxProcSamples;
    bool valid = false;
    std::unique_ptr<TimeStretcher> stretcher;
    std::unique_ptr<Resampler> resampler;
    std::vector<double> intermediate;
};
} // namespace orvik
