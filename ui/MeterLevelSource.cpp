/*
 * Each call reads one level-meter node's RMS and hands it to the meter in decibels, but only when
 * the reading differs from the previous call's.
 */
#include "ui/MeterLevelSource.h"

#include "ui/LevelMeter.h"
#include "ui/NodeProcessor.h"

#include "audio/LevelMeterProcessor.h"

#include <cmath>

namespace ambrel
{

MeterLevelSource::MeterLevelSource (const ZephyneAudioService& service, ProcessorType node, LevelMeter& levelMeter)
    : audioService (&service)
    , meterNode (node)
    , meter (&levelMeter)
{
}

void MeterLevelSource::operator()()
{
    // Looked up again on every call, so a missing node or one of another class only skips this
    // tick.
    const NodeProcessor<LevelMeterProcessor> processor (*audioService, meterNode);
    if (! processor)
        return;

    const float level = processor->rmsLevel.load (std::memory_order_relaxed);
    // lastLevel starts as NaN, which equals no reading, so the first reading always goes through.
    if (level == lastLevel)
        return;

    meter->setLevel (toDecibels (level));
    meter->repaintChangedBar();
    lastLevel = level;
}

float MeterLevelSource::toDecibels (float rms)
{
    constexpr float floor = -100.0f;
    // For example, rms 0.1 gives -20 dB, rms 1e-6 gives -120, which is clamped to -100, and zero
    // skips the logarithm.
    return rms > 0.0f ? juce::jmax (floor, 20.0f * std::log10 (rms)) : floor;
}

} // namespace ambrel
