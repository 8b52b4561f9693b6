#pragma once
// Synthetic training speech: espeak-ng reads a fixed text in a few voices, and each recording
// is brought to the engine rate with a faint noise floor, as a microphone would deliver it.

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen
{
struct SpeakerVoice
{
    std::string voice; // espeak-ng voice name, for example "en-us+m3"
    int pitch = 50;    // espeak-ng pitch, 0 to 99
    int speed = 160;   // words per minute
    // Speak through a variant of the voice with its formants and its pitch scaled by these
    // factors (see EspeakVariant.h); the voice as installed when not set.
    bool scaled = false;
    double formantScale = 1.0;
    double pitchScale = 1.0;
};

// The sentences every voice reads.
const std::vector<std::string>& corpusSentences();

// Reads a mono or multichannel sound file as mono floats at its own rate.
bool readSoundFile (const std::string& path, std::vector<float>& samples, int& sampleRate, std::string& error);

// Writes mono 16-bit PCM WAV.
bool writeSoundFile (const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error);

// Converts between rates (band-limited; deterministic).
std::vector<float> resample (const std::vector<float>& in, int fromRate, int toRate);

// Runs espeak-ng (found on PATH) for one voice and text into a WAV file; no shell involved. A
// scaled voice's private data folder is made beside the WAV file and removed again.
bool synthesise (const SpeakerVoice& voice, const std::string& text, const std::string& wavPath, std::string& error);

// One voice reading sentences, at the given rate, peak-normalised, with a deterministic noise
// floor so that no spectrum bin is empty; synthesisRate (when given) receives the rate the
// synthesiser spoke at, whose half is the top of the band the speech fills.
bool recordVoice (const SpeakerVoice& voice, const std::vector<std::string>& sentences, int sampleRate,
                  const std::string& workDir, std::uint32_t noiseSeed, std::vector<float>& out, std::string& error,
                  int* synthesisRate = nullptr);
} // namespace voicegen
