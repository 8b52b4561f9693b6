/*
 * Fills a ring holding one 30 ms window from channel 0 and, each time the ring fills, publishes
 * its RMS and peak and starts over at index 0; before prepareToPlay, blocks measure nothing.
 */
#include "audio/LevelMeterProcessor.h"

namespace ambrel
{

namespace
{
// 30 ms, held in single precision and multiplied in double precision.
constexpr float windowSeconds = 0.03f;
}

LevelMeterProcessor::LevelMeterProcessor() = default;

const juce::String LevelMeterProcessor::getName() const { return "LevelMeter"; }

void LevelMeterProcessor::prepareToPlay (double sampleRate, int)
{
    // The float seconds make 48000 x 0.03 just under 1440, so the cast gives 1439; the jmax keeps
    // at least one sample.
    windowSize = juce::jmax (1, static_cast<int> (sampleRate * static_cast<double> (windowSeconds)));
    window.setSize (1, windowSize);
    window.clear();
    writeIndex = 0;
}

void LevelMeterProcessor::reset()
{
    window.clear();
    writeIndex = 0;
    rmsLevel.store (0.0f);
    peakLevel.store (0.0f);
}

void LevelMeterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (windowSize <= 0 || buffer.getNumChannels() < 1)
        return;

    const auto* in = buffer.getReadPointer (0);
    auto* ring = window.getWritePointer (0);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        ring[writeIndex++] = in[i];

        // A window can span blocks, so a short block may publish nothing.
        if (writeIndex >= windowSize)
        {
            rmsLevel.store (window.getRMSLevel (0, 0, windowSize));
            peakLevel.store (window.getMagnitude (0, 0, windowSize));
            writeIndex = 0;
        }
    }
}

} // namespace ambrel
