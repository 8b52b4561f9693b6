#include "audio/NoiseGateProcessor.h"

#include <cmath>

namespace ambrel
{

namespace
{
constexpr float maximumTriggerLevel = 0.1f;
constexpr double attackSeconds = 0.001;
constexpr double holdSeconds = 0.02;
constexpr double decaySeconds = 0.05;
} // namespace

NoiseGateProcessor::NoiseGateProcessor()
{
    auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "TriggerLevel", 1 },
                                                          "Noise Gate Trigger Level",
                                                          juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f);
    triggerLevel = p.get();
    addParameter (p.release());
}

NoiseGateProcessor::~NoiseGateProcessor() = default;

const juce::String NoiseGateProcessor::getName() const { return "NoiseGate"; }

float NoiseGateProcessor::triggerLevelFor (float parameterValue)
{
    return juce::jmin (maximumTriggerLevel * parameterValue * parameterValue, maximumTriggerLevel);
}

void NoiseGateProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto channels = juce::jmax (1, getTotalNumOutputChannels());

    gate = std::make_unique<amb::NoiseGate> (sampleRate, channels, triggerLevelFor (triggerLevel->get()), attackSeconds,
                                             holdSeconds, decaySeconds);
    work.setSize (channels, juce::jmax (1, maximumExpectedSamplesPerBlock));
    work.clear();
}

void NoiseGateProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (gate == nullptr)
        return;

    // One read of the parameter per block: comparing the mirror with a second
    // read could undo a knob move made in between.
    const auto p = triggerLevel->get();
    gate->setTriggerLevel (triggerLevelFor (p));

    // Show the level the gate actually uses.
    const auto stored = juce::jlimit (0.0f, maximumTriggerLevel, static_cast<float> (gate->getTriggerLevel()));
    const auto mirrored = std::sqrt (10.0f * stored);
    if (mirrored != p)
        *triggerLevel = mirrored;

    // Blocks longer than prepared are gated in pieces rather than written past the work buffer.
    const auto chunk = work.getNumSamples();
    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        gateChunk (buffer, start, juce::jmin (chunk, buffer.getNumSamples() - start));
}

void NoiseGateProcessor::gateChunk (juce::AudioBuffer<float>& buffer, int start, int length)
{
    const auto gateChannels = work.getNumChannels();
    const auto blockChannels = juce::jmin (gateChannels, buffer.getNumChannels());
    const auto silent = buffer.hasBeenCleared();

    for (int c = 0; c < gateChannels; ++c)
    {
        auto* d = work.getWritePointer (c);

        if (c < blockChannels && ! silent)
        {
            const auto* s = buffer.getReadPointer (c, start);
            for (int i = 0; i < length; ++i)
                d[i] = static_cast<double> (s[i]);
        }
        else
        {
            std::fill (d, d + length, 0.0);
        }
    }

    auto* const* channels = work.getArrayOfWritePointers();
    gate->process (channels, channels, length);

    for (int c = 0; c < blockChannels; ++c)
    {
        const auto* s = work.getReadPointer (c);
        auto* d = buffer.getWritePointer (c, start);
        for (int i = 0; i < length; ++i)
            d[i] = static_cast<float> (s[i]);
    }
}

} // namespace ambrel
