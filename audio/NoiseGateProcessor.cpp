#include "audio/NoiseGateProcessor.h"

#include <bit>
#include <cmath>
#include <utility>

namespace ambrel
{

namespace
{
constexpr float maximumTriggerLevel = 0.1f;
constexpr double attackSeconds = 0.001;
constexpr double holdSeconds = 0.02;
constexpr double decaySeconds = 0.05;
// The mirror is looked at often only while it has something to publish: a settled one is checked
// now and then, for a knob moved since, so that an idle program is not woken 20 times a second.
constexpr int mirrorIntervalMs = 50;
constexpr int settledIntervalMs = 1000;

std::uint64_t pack (float read, float mirrored)
{
    return std::uint64_t (std::bit_cast<std::uint32_t> (read)) << 32 | std::bit_cast<std::uint32_t> (mirrored);
}

std::pair<float, float> unpack (std::uint64_t bits)
{
    return { std::bit_cast<float> (std::uint32_t (bits >> 32)), std::bit_cast<float> (std::uint32_t (bits)) };
}
} // namespace

NoiseGateProcessor::NoiseGateProcessor()
{
    auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "TriggerLevel", 1 },
                                                          "Noise Gate Trigger Level",
                                                          juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f);
    triggerLevel = p.get();
    addParameter (p.release());
    mirror = pack (triggerLevel->get(), triggerLevel->get());
    startTimer (mirrorIntervalMs);
}

NoiseGateProcessor::~NoiseGateProcessor() { stopTimer(); }

void NoiseGateProcessor::timerCallback()
{
    const auto interval = publishMirror() ? settledIntervalMs : mirrorIntervalMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

bool NoiseGateProcessor::publishMirror()
{
    const auto [read, mirrored] = unpack (mirror.load());
    const auto current = triggerLevel->get();
    if (mirrored != read && current == read)
        *triggerLevel = mirrored;
    return mirrored == read && current == read;
}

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

    // Show the level the gate actually uses (published on the message thread).
    const auto stored = juce::jlimit (0.0f, maximumTriggerLevel, static_cast<float> (gate->getTriggerLevel()));
    mirror = pack (p, std::sqrt (10.0f * stored));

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
