#pragma once

#include "audio/ProcessorType.h"

#include <limits>

namespace ambrel
{

class LevelMeter;
class ZephyneAudioService;

// A level meter's source: the RMS of one level-meter node, in decibels. The meter calls it on its
// own timer; it updates and repaints the meter only when the reading changed since the last
// call.
class MeterLevelSource
{
public:
    MeterLevelSource (const ZephyneAudioService& audioService, ProcessorType meterNode, LevelMeter& meter);

    void operator()();

    // 20 log10 of the RMS, no lower than -100 dB; silence is -100 dB.
    static float toDecibels (float rms);

private:
    const ZephyneAudioService* audioService;
    ProcessorType meterNode;
    LevelMeter* meter;
    float lastLevel = std::numeric_limits<float>::quiet_NaN(); // equal to no reading
};

} // namespace ambrel
