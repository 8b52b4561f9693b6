#pragma once
// Opening a WAV that a test or the program wrote, through the framework's reader.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace testsupport
{
// Null when the file is missing or not a WAV.
inline std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return nullptr;
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}
} // namespace testsupport
