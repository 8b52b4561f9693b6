/*
 * Lowers all channels but the last by the chosen level's gain whenever channel 2, the key, is
 * loud. The key's RMS over a sliding window switches ducking on above 0.02 and off below 0.005;
 * between the two the state holds. The gain falls by decayFactor each sample and climbs back by
 * releaseFactor: from 1 to 0.08 takes about 420 samples, from 0.025 back to 1 about 47300. Gain
 * and ducking state carry from block to block through the atomics.
 */
#include "audio/DuckingProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float decayFactor = 0.994f;
constexpr float releaseFactor = 1.000078f;
constexpr float duckThreshold = 0.02f;
constexpr float releaseThreshold = 0.005f;

// Gains for "OFF", "WEAK" and "STRONG", in choice order.
constexpr float choiceTargets[] = { 1.0f, 0.08f, 0.025f };

constexpr int keyChannel = 2;
} // namespace

DuckingProcessor::DuckingProcessor()
    : keyWindow (static_cast<size_t> (windowLength), 0.0)
{
    auto p = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "Ducking Level", 1 }, "Ducking Level",
                                                           juce::StringArray { "OFF", "WEAK", "STRONG" }, 0);
    level = p.get();
    addParameter (p.release());
}

const juce::String DuckingProcessor::getName() const { return "Ducking"; }

void DuckingProcessor::prepareToPlay (double, int)
{
    // Starting afresh: empty window, full gain, not ducking.
    keySum = 0.0;
    keyIndex = 0;
    keyWindow.assign (static_cast<size_t> (windowLength), 0.0);
    currentGain.store (1.0f);
    isDucking.store (false);
    updateTargetGain();
}

// Puts the level back to its first choice, OFF; the envelope is cleared only by prepareToPlay.
void DuckingProcessor::reset() { *level = 0; }

void DuckingProcessor::updateTargetGain()
{
    const auto index = level->getIndex();

    // An index outside the table keeps the previous target.
    if (index >= 0 && index < static_cast<int> (std::size (choiceTargets)))
        targetGain = choiceTargets[index];
}

void DuckingProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    updateTargetGain();

    // With no key channel the block passes untouched and the envelope does not move.
    if (buffer.getNumChannels() <= keyChannel)
        return;

    const auto numSamples = buffer.getNumSamples();
    const auto numDucked = buffer.getNumChannels() - 1;
    const auto* key = buffer.getReadPointer (keyChannel);
    const auto target = targetGain;
    auto* const* channels = buffer.getArrayOfWritePointers();

    auto gain = currentGain.load (std::memory_order_relaxed);
    auto ducking = isDucking.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        // A ring of squared key samples with a running sum: the slot's old square is subtracted
        // before the new one replaces it.
        const auto k = keyIndex;
        if (++keyIndex == windowLength)
            keyIndex = 0;

        const auto s = static_cast<double> (key[i]) * static_cast<double> (key[i]);
        keySum = keySum - keyWindow[static_cast<size_t> (k)] + s;
        keyWindow[static_cast<size_t> (k)] = s;

        // This sample gets the gain from the previous step; the update below acts from the next
        // sample on.
        for (int c = 0; c < numDucked; ++c)
            channels[c][i] *= gain;

        // The running sum can drift a hair below zero after loud input; a
        // negative sum would give NaN and hold the ducking state forever.
        const auto rms = static_cast<float> (std::sqrt (std::max (0.0, keySum) / static_cast<double> (windowLength)));

        if (rms > duckThreshold)
            ducking = true;
        else if (rms < releaseThreshold)
            ducking = false;

        const auto aim = ducking ? target : 1.0f;

        if (gain > aim)
        {
            gain *= decayFactor;
            // The negated comparison also catches NaN, landing the gain on the target.
            if (! (gain > target))
                gain = target;
        }
        else
        {
            gain *= releaseFactor;
            // Likewise a NaN or overshoot lands on exactly 1.
            if (! (gain < 1.0f))
                gain = 1.0f;
        }
    }

    currentGain.store (gain, std::memory_order_relaxed);
    isDucking.store (ducking, std::memory_order_relaxed);
}
