/*
 * Reads and writes the processor values as attributes of one element under fixed names, the reverb
 * program as a plain integer and the rest through the stored-number helpers.
 */
#include "audio/ProcessorSetup.h"

#include "services/StoredNumber.h"

void ProcessorSetup::load (const juce::XmlElement& e)
{
    // Every value is a normalised parameter value.
    const auto level = [&e] (const char* name, double defaultValue)
    { return (float) ambrel::readStoredNumber (e, name, defaultValue, 0.0, 1.0); };

    voiceMuteState = level ("VoiceMuteState", 0.0);
    bgmMuteState = level ("BGMMuteState", 0.0);
    duckingChoice = level ("DuckingChoice", 0.0);
    // These defaults differ from the struct's initial values for reverbLevel (0.3, not 0.1),
    // reverbProgram (0, not 1) and noiseGateLevel (0.5, not 0.0), so an element lacking them loads
    // other values than a fresh struct holds.
    reverbLevel = level ("ReverbLevel", 0.3);
    // The program is read without a range check; a missing attribute gives 0.
    reverbProgram = e.getIntAttribute ("ReverbProgram", 0);
    voiceLarynthBypass = level ("VoiceLarynthBypass", 0.0);
    voiceLarynthCoefficientGV = level ("VoiceLarynthCoefficientGV", 1.0);
    voiceOffsetGainLevel = level ("VoiceOffsetGainLevel", 0.5);
    noiseGateLevel = level ("NoiseGateLevel", 0.5);
    mixerInputBLevel = level ("MixerInputBLevel", 1.0);
    mixerOutputLevel = level ("MixerOutputLevel", 1.0);
}

std::unique_ptr<juce::XmlElement> ProcessorSetup::save() const
{
    auto e = std::make_unique<juce::XmlElement> ("PROCESSORSETUP");
    auto number = [&e] (const char* name, float value)
    { e->setAttribute (name, ambrel::formatStoredNumber ((double) value)); };
    number ("VoiceMuteState", voiceMuteState);
    number ("BGMMuteState", bgmMuteState);
    number ("DuckingChoice", duckingChoice);
    number ("ReverbLevel", reverbLevel);
    e->setAttribute ("ReverbProgram", reverbProgram);
    number ("VoiceLarynthBypass", voiceLarynthBypass);
    number ("VoiceLarynthCoefficientGV", voiceLarynthCoefficientGV);
    number ("VoiceOffsetGainLevel", voiceOffsetGainLevel);
    number ("NoiseGateLevel", noiseGateLevel);
    number ("MixerInputBLevel", mixerInputBLevel);
    number ("MixerOutputLevel", mixerOutputLevel);
    return e;
}
