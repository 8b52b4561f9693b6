#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform
{

// One face of a font file as a typeface of its own, a face of a collection included (the font
// layer finds faces by name only in single-face files). Null when the file cannot be read or
// holds no loadable face at that index.
juce::Typeface::Ptr loadFontFace (const juce::File& file, int faceIndex);

} // namespace platform
