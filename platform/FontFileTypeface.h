#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform
{

// One face of a font file as a typeface, read by FreeType from the file itself, a face of a
// collection (.ttc, .otc) included. The font layer's own typefaces from data keep a private copy
// of the whole face; this one keeps the file mapped, so only the pages of the glyphs drawn are
// ever read in, and they stay the file's, shared with every other program that uses the font.
// Glyphs are loaded on first use, unhinted, as the font layer's own typefaces load them.
class FontFileTypeface final : public juce::CustomTypeface
{
public:
    // Null when the file cannot be read or holds no face with a character map at that index: a
    // damaged font must not take the start-up down.
    static juce::Typeface::Ptr open (const juce::File& file, int faceIndex);

    ~FontFileTypeface() override;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    FontFileTypeface (FT_Library library, FT_Face face);

    void addKerning (juce::juce_wchar character, FT_UInt glyphIndex);

    FT_Library library;
    FT_Face face;
    float unitsToHeight = 0.0f; // one over the face's ascent plus descent

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FontFileTypeface)
};

} // namespace platform
