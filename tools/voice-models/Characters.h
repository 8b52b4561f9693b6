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
    double warp;  // formant warping, -0.15 (larger) to +0.15 (smaller)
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
    std::vector<SpeakerVoice> voices;
};

const std::vector<Character>& builtInCharacters();
const std::vector<Narrator>& builtInNarrators();

// Package base name: the character's identifier followed by the narrator's code.
std::string packageName (const Character& c, const Narrator& n);

// The package description for one character and narrator, format 3.
std::string modelJson (const Character& c, const Narrator& n);
} // namespace voicegen
