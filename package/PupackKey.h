#pragma once
// Keys and scrambling of the model files of format-3 packages.
//
// A model file is stored scrambled in 32-bit little-endian words with a key derived from the
// package's "model.json" bytes, the file's extension and the package key seed. The package reader
// hands out stored bytes; the engine descrambles its in-memory copy after reading it.

#include <cstddef>
#include <cstdint>

// The package key seed: the build's default, or PARLUNE_PACKAGE_KEY_SEED from the environment
// (decimal or 0x-hex, 32 bits) when set and valid. Read once; never printed.
std::uint32_t pupackFileKeySeed();

// Parses a seed text (decimal or 0x/0X hex, no sign, no trailing characters, at most 32 bits).
bool parsePupackFileKeySeed (const char* text, std::uint32_t& seed);

// Key of one model file: MurmurHash3 x86_32 over the description bytes followed by the
// extension text (for example ".gmm", without a terminating zero), seeded with the package seed.
std::uint32_t pupackFileKey (const void* descriptionBytes, std::size_t length, const char* extension);
std::uint32_t pupackFileKey (const void* descriptionBytes, std::size_t length, const char* extension,
                             std::uint32_t seed);

// Files of a format at or above this value are stored scrambled (3 less one float step).
constexpr double pupackScrambledFormatVersion = 2.9999998807907104;

// In-place scrambling of a whole file. The last 1 to 4 bytes, and files of 4 bytes or less,
// stay plain.
void pupackScramble (void* data, std::size_t length, std::uint32_t key);
void pupackDescramble (void* data, std::size_t length, std::uint32_t key);
