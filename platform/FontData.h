#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace platform
{

// True when the bytes hold a font face the font layer can load with a character map.
// The framework's font loader does not survive data that is not a font, so every font
// read from disk is checked here first.
bool isLoadableFontData (const void* data, std::size_t size);

// One face of a font file as a typeface of its own, a face of a collection included (the font
// layer finds faces by name only in single-face files). Null when the file cannot be read or
// holds no loadable face at that index.
juce::Typeface::Ptr loadFontFace (const juce::File& file, int faceIndex);

} // namespace platform
