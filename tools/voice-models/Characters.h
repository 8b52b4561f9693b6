#pragma once
// The built-in cast: nine characters of our own, each built for two narrators.

#include "tools/voice-models/SpeechCorpus.h"

#include <string>
#include <vector>

namespace voicegen
{
struct Texts
{
    std::string en, ja, zh;
};

struct Character
{
    std::string identifier;
    Texts name;
    Texts description;
    // Overall formant scale against the speaker, whatever the pitch: natural voices stay within
    // about 20 % of a speaker's formants even where their pitch differs by 2 times.
    double formantScale;
    double tilt;  // spectral tilt in dB per octave, above 0 brighter
    double pitch; // pitch ratio the engine applies
    double volume;
    double gvBoost;  // 1 = identity post-filter
    int mixtures;    // 32 or 128
    unsigned colour; // ARGB of the portrait
    int look;        // which portrait accessory
};

struct Narrator
{
    std::string identifier;
    std::string fileCode; // appended to the character's identifier in the package file name
    Texts name;
    double typicalF0; // Hz, of its voices
    std::vector<SpeakerVoice> voices;
};

const std::vector<Character>& builtInCharacters();
const std::vector<Narrator>& builtInNarrators();

// Package base name: the character's identifier followed by the narrator's code.
std::string packageName (const Character& c, const Narrator& n);

// The package description for one character and narrator, format 3.
std::string modelJson (const Character& c, const Narrator& n);
} // namespace voicegen
