/*
 * Turns one face of a font file into a typeface through FreeType. open checks the file and face,
 * picks a character map and hands the library and face to the typeface, which releases both when
 * it is destroyed. Each glyph is loaded on first use, in font units, and its outline is converted
 * into a path scaled so that ascent plus descent is one. Kerning for a glyph is gathered against
 * every character in the selected map.
 */
#include "platform/FontFileTypeface.h"

#include FT_OUTLINE_H

namespace platform
{

namespace
{
// Outlines in font units into a path one unit high, y pointing down.
struct OutlineToPath
{
    juce::Path& path;
    float scale;
    // Whether a contour has been started, so that the next moveTo or the end of decomposition
    // closes it.
    bool open = false;

    // Font units point up, so y is negated; with ascender 800 and descender -200 the scale is
    // 0.001, and (500, 700) becomes (0.5, -0.7).
    juce::Point<float> point (const FT_Vector* v) const { return { scale * (float) v->x, -scale * (float) v->y }; }

    static OutlineToPath& of (void* user) { return *static_cast<OutlineToPath*> (user); }

    // FreeType calls this at the start of each contour, so the previous contour is closed here;
    // the last one is closed after decomposition.
    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& self = of (user);
        if (self.open)
            self.path.closeSubPath();
        self.path.startNewSubPath (self.point (to));
        self.open = true;
        return 0;
    }

    static int lineTo (const FT_Vector* to, void* user)
    {
        auto& self = of (user);
        self.path.lineTo (self.point (to));
        return 0;
    }

    // A conic segment in FreeType is a quadratic Bézier curve.
    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& self = of (user);
        self.path.quadraticTo (self.point (control), self.point (to));
        return 0;
    }

    static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        auto& self = of (user);
        self.path.cubicTo (self.point (control1), self.point (control2), self.point (to));
        return 0;
    }
};
} // namespace

juce::Typeface::Ptr FontFileTypeface::open (const juce::File& file, int faceIndex)
{
    if (faceIndex < 0 || ! file.existsAsFile())
        return nullptr;

    // Each typeface has a FreeType library of its own, so no FreeType state is shared between
    // typefaces.
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return nullptr;

    FT_Face face = nullptr;
    // A face without character maps is refused, and so is one with a height of zero or less,
    // because the constructor divides by that height.
    if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), faceIndex, &face) != 0 || face == nullptr
        || face->num_charmaps <= 0 || face->ascender - face->descender <= 0)
    {
        if (face != nullptr)
            FT_Done_Face (face);
        FT_Done_FreeType (library);
        return nullptr;
    }

    // Unicode is preferred; failing that, the first map is used, and character codes are then
    // looked up in that map's encoding.
    if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0)
        FT_Set_Charmap (face, face->charmaps[0]);

    return new FontFileTypeface (library, face);
}

FontFileTypeface::FontFileTypeface (FT_Library ftLibrary, FT_Face ftFace)
    : library (ftLibrary)
    , face (ftFace)
{
    // Always positive, as open checks; with ascender 800 and descender -200 the ascent passed on
    // is 0.8.
    const auto height = (float) (face->ascender - face->descender);
    unitsToHeight = 1.0f / height;
    setCharacteristics (juce::String::fromUTF8 (face->family_name), juce::String::fromUTF8 (face->style_name),
                        (float) face->ascender / height, L' ');
}

FontFileTypeface::~FontFileTypeface()
{
    FT_Done_Face (face);
    FT_Done_FreeType (library);
}

bool FontFileTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    // A character the map lacks gives glyph index 0, so the face's missing-glyph shape is loaded
    // for it.
    const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);

    // NO_SCALE keeps the outline in font units for unitsToHeight to convert; bitmap-only glyphs
    // are refused.
    if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING)
            != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    juce::Path shape;
    OutlineToPath outline { shape, unitsToHeight };
    const FT_Outline_Funcs functions { &OutlineToPath::moveTo, &OutlineToPath::lineTo, &OutlineToPath::conicTo,
                                       &OutlineToPath::cubicTo, 0, 0 };
    if (FT_Outline_Decompose (&face->glyph->outline, &functions, &outline) != 0)
        return false;
    if (outline.open)
        shape.closeSubPath();

    // The advance is in font units as well, so it is scaled like the outline.
    addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * unitsToHeight);

    if (FT_HAS_KERNING (face))
        addKerning (character, glyphIndex);

    return true;
}

void FontFileTypeface::addKerning (juce::juce_wchar character, FT_UInt glyphIndex)
{
    FT_UInt rightGlyphIndex = 0;
    // Walks every character in the selected map; each glyph loaded costs one kerning lookup per
    // mapped character, and only non-zero pairs are kept.
    auto rightCharacter = FT_Get_First_Char (face, &rightGlyphIndex);

    while (rightGlyphIndex != 0)
    {
        FT_Vector kerning {};
        if (FT_Get_Kerning (face, glyphIndex, rightGlyphIndex, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
            addKerningPair (character, (juce::juce_wchar) rightCharacter, (float) kerning.x * unitsToHeight);

        rightCharacter = FT_Get_Next_Char (face, rightCharacter, &rightGlyphIndex);
    }
}

} // namespace platform
