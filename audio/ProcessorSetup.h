#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The processor values carried across graph rebuilds and restarts, as normalised parameter
// values (the reverb program as its number). The initial values are those of a first start.
struct ProcessorSetup
{
    float voiceMuteState = 0.0f;
    float bgmMuteState = 0.0f;
    float duckingChoice = 0.0f;
    float reverbLevel = 0.1f;
    int reverbProgram = 1;
    float voiceLarynthBypass = 0.0f;
    float voiceLarynthCoefficientGV = 1.0f;
    float voiceOffsetGainLevel = 0.5f;
    float noiseGateLevel = 0.0f;
    float mixerInputBLevel = 1.0f;
    float mixerOutputLevel = 1.0f;

    // Reads every field from the element; a missing attribute or one that is not finite takes its
    // stored default, and the others are limited to the parameters' range 0 to 1.
    void load (const juce::XmlElement& element);
    // A new "PROCESSORSETUP" element with the numbers in the stored form.
    std::unique_ptr<juce::XmlElement> save() const;

    bool operator== (const ProcessorSetup&) const = default;
};
