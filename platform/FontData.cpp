/*
 * Hands the loading of one face to FontFileTypeface, which reads it straight from its file.
 */
#include "platform/FontData.h"

#include "platform/FontFileTypeface.h"

namespace platform
{

juce::Typeface::Ptr loadFontFace (const juce::File& file, int faceIndex) { return FontFileTypeface::open (file, faceIndex); }

} // namespace platform
