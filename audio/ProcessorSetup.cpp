#include "audio/ProcessorSetup.h"

#include "services/StoredNumber.h"

void ProcessorSetup::load (const juce::XmlElement& e)
{
    voiceMuteState = (float) e.getDoubleAttribute ("VoiceMuteState", 0.0);
    bgmMuteState = (float) e.getDoubleAttribute ("BGMMuteState", 0.0);
    duckingChoice = (float) e.getDoubleAttribute ("DuckingChoice", 0.0);
    reverbLevel = (float) e.getDoubleAttribute ("ReverbLevel", 0.3);
    reverbProgram = e.getIntAttribute ("ReverbProgram", 0);
    voiceLarynthBypass = (float) e.getDoubleAttribute ("VoiceLarynthBypass", 0.0);
    voiceLarynthCoefficientGV = (float) e.getDoubleAttribute ("VoiceLarynthCoefficientGV", 1.0);
    voiceOffsetGainLevel = (float) e.getDoubleAttribute ("VoiceOffsetGainLevel", 0.5);
    noiseGateLevel = (float) e.getDoubleAttribute ("NoiseGateLevel", 0.5);
    mixerInputBLevel = (float) e.getDoubleAttribute ("MixerInputBLevel", 1.0);
    mixerOutputLevel = (float) e.getDoubleAttribute ("MixerOutputLevel", 1.0);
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
