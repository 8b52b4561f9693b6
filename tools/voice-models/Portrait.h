#pragma once
// Preview pictures of the built-in characters: a simple drawn face with one accessory, and a
// badge with an arrow down or up for the lower or higher narrator.

#include <string>

namespace voicegen
{
struct Character;

// PNG bytes of a square portrait of the given size in pixels; empty on failure.
std::string drawPortrait (const Character& character, bool higherNarrator, int size);
} // namespace voicegen
