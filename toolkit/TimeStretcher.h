#pragma once
// Pitch-synchronous time stretching: a crossfade over one pitch period between two stretches of
// the input one period apart, then a straight copy whose length sets the overall speed.
// Lengthening repeats a period, shortening drops one.

#include "toolkit/PitchDetector.h"
#include "toolkit/RingBuffer.h"

#include <vector>

namespace orvik
{
class TimeStretcher
{
public:
    // speedRatio: input consumed per output produced. maxProcSamples: the most output asked
    // for per call is 2 * maxProcSamples.
    TimeStretcher (double sampleRate, double speedRatio, int maxProcSamples, double lowestF0, double highestF0);
    virtual ~TimeStretcher() = default;

    bool isValid() const { return valid; }
    double getSpeedRatio() const { return speed; }

    RingBuffer& input() { return ring; }

    // Produces up to count samples of stretched signal; fewer when the input runs short.
    int process (double* out, int count);

private:
    bool startCrossfade();
    int crossfade (double* out, int wanted);
    int copy (double* out, int wanted);

    double speed;
    int maxProcSamples;
    PitchDetector detector;
    int P;
    bool valid;
    RingBuffer ring;

    bool copyPhase = false;
    int segmentLength;
    int segmentPosition = 0;
    double roundingCarry = 0.0;
    int offsetA;
    int offsetB;

    std::vector<double> bufferA, bufferB, analysis;
};
} // namespace orvik
