#pragma once
// Voices with known formant and pitch factors, for measuring the measurements: espeak-ng builds
// its voiced sounds from formant peaks, so a voice variant whose formant frequencies, widths and
// offsets are all scaled by k speaks with its spectral envelope scaled by k at the same pitch, and
// one whose pitch base and range are scaled by p speaks at p times the pitch with the same
// formants.

#include <string>

namespace voicegen
{
// The text of a variant file derived from a base variant's text ("formant", "pitch" and "tone"
// lines scaled, every other line kept; formants the base leaves at their defaults are written
// out scaled).
std::string scaledVariantText (const std::string& baseVariant, double formantScale, double pitchScale);

// Makes a private espeak-ng data folder inside parent (the installed data, linked, plus one
// variant derived from the voice's own) and answers the folder to pass with --path and the voice
// name to pass with -v. Empty folder and an error text when it cannot.
struct ScaledVoice
{
    std::string dataPath; // for --path; remove when done
    std::string voice;    // for -v
};
ScaledVoice prepareScaledVoice (const std::string& voice, double formantScale, double pitchScale,
                                const std::string& parent, std::string& error);
} // namespace voicegen
