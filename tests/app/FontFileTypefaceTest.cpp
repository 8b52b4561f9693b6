// Faces of font files, collections included, read by FreeType from the files themselves, on
// Debian's installed fonts.
#include "platform/FontData.h"

#include "tests/support/WidgetPictures.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// Debian's install paths; each test skips when the fonts it needs are not installed.
const juce::File notoFolder ("/usr/share/fonts/opentype/noto");
const juce::File notoRegular = notoFolder.getChildFile ("NotoSansCJK-Regular.ttc");
const juce::File notoBold = notoFolder.getChildFile ("NotoSansCJK-Bold.ttc");
const juce::File dejaVuSans ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

juce::String describe (const juce::Typeface::Ptr& typeface)
{
    return typeface == nullptr ? juce::String ("none") : typeface->getName() + "/" + typeface->getStyle();
}

// Draws white text on a transparent 400 by 60 software ARGB image with the baseline at y 45, so
// that two renders can be compared pixel by pixel.
juce::Image render (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 400, 60, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (text, 5, 45);
    return image;
}
} // namespace

TEST (FontFileTypeface, FacesOfTheInstalledCollections)
{
    if (! notoRegular.existsAsFile() || ! notoBold.existsAsFile())
        GTEST_SKIP() << "fonts-noto-cjk is not installed";

    struct Case
    {
        juce::File file;
        int index;
        const char* expected;
    };
    const Case cases[] = {
        { notoRegular, 0, "Noto Sans CJK JP/Regular" },
        { notoRegular, 2, "Noto Sans CJK SC/Regular" },
        { notoBold, 0, "Noto Sans CJK JP/Bold" },
        { notoBold, 2, "Noto Sans CJK SC/Bold" },
    };

    const char* nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"; // three kanji
    for (const auto& c : cases)
    {
        // The face must load under the expected family and style, and the kanji drawn at 40 px
        // must differ from an empty render, so glyphs really come from that face.
        const auto typeface = platform::loadFontFace (c.file, c.index);
        ASSERT_EQ (describe (typeface), c.expected);
        const juce::Font font (typeface);
        EXPECT_FALSE (testsupport::samePixels (render (font.withHeight (40.0f), nihongo), render (font, ""))) << c.expected;
    }
}

// The same face through the font layer's own loader, from a copy of the file: the outlines, the
// advances and the ascent must come out the same.
TEST (FontFileTypeface, GlyphsAsTheFontLayerLoadsThem)
{
    if (! dejaVuSans.existsAsFile())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";

    juce::MemoryBlock data;
    ASSERT_TRUE (dejaVuSans.loadFileAsData (data));
    // theirs is built by JUCE from a memory copy and ours by FreeType from the file path; the two
    // must agree on every metric checked below.
    const auto theirs = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    const auto ours = platform::loadFontFace (dejaVuSans, 0);
    ASSERT_NE (ours, nullptr);
    EXPECT_EQ (describe (ours), describe (theirs));
    EXPECT_FLOAT_EQ (ours->getAscent(), theirs->getAscent());

    // Capitals, digits, punctuation and spaces together cover kerning pairs as well as plain
    // advances.
    const juce::String text ("Ducking & Reverb: AVATAR 0.618 %");
    EXPECT_FLOAT_EQ (ours->getStringWidth (text), theirs->getStringWidth (text));

    juce::Array<int> ourGlyphs, theirGlyphs;
    juce::Array<float> ourOffsets, theirOffsets;
    ours->getGlyphPositions (text, ourGlyphs, ourOffsets);
    theirs->getGlyphPositions (text, theirGlyphs, theirOffsets);
    // The glyph lists must match first, or else the offset and outline checks would compare
    // different glyphs.
    ASSERT_EQ (ourGlyphs, theirGlyphs);
    for (int i = 0; i < ourOffsets.size(); ++i)
        EXPECT_NEAR (ourOffsets[i], theirOffsets[i], 1e-5f) << "kerning or advance at " << i;

    for (auto glyph : ourGlyphs)
    {
        juce::Path ourShape, theirShape;
        ours->getOutlineForGlyph (glyph, ourShape);
        theirs->getOutlineForGlyph (glyph, theirShape);
        const auto a = ourShape.getBounds(), b = theirShape.getBounds();
        EXPECT_NEAR (a.getX(), b.getX(), 1e-5f) << glyph;
        EXPECT_NEAR (a.getY(), b.getY(), 1e-5f) << glyph;
        EXPECT_NEAR (a.getRight(), b.getRight(), 1e-5f) << glyph;
        EXPECT_NEAR (a.getBottom(), b.getBottom(), 1e-5f) << glyph;
        // Beyond the bounds, the centre of their outline must fall inside both paths or inside
        // neither, a coarse check on the shape itself.
        EXPECT_TRUE (juce::Path (ourShape).contains (b.getCentre()) == theirShape.contains (b.getCentre())) << glyph;
    }
}

// A damaged font must not take the start-up down: what FreeType refuses loads as nothing, and
// what it takes draws without failing.
TEST (FontFileTypeface, DamagedAndMissingFiles)
{
    if (! notoRegular.existsAsFile() || ! dejaVuSans.existsAsFile())
        GTEST_SKIP() << "fonts-noto-cjk or fonts-dejavu-core is not installed";

    juce::MemoryBlock collection;
    ASSERT_TRUE (notoRegular.loadFileAsData (collection));
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    struct Case
    {
        const char* name;
        const void* data;
        size_t size;
        int index;
        // A refused case must load as no typeface; any other case only has to draw without
        // failing, whether or not FreeType takes it.
        bool refused; // else FreeType may take what is there
    };
    // sizeof includes the terminating zero, so the text case writes 11 bytes.
    const char text[] = "not a font";
    const Case cases[] = {
        { "text", text, sizeof (text), 0, true },
        { "empty", text, 0, 0, true },
        { "collection header cut short", collection.getData(), 11, 0, true },
        { "face offsets cut short", collection.getData(), 40, 0, true },
        { "table directory cut short", collection.getData(), 300, 0, false },
        { "tables past the end", collection.getData(), 1 << 20, 0, false },
        { "index past the last face", collection.getData(), collection.getSize(), 10, true },
        { "negative index", collection.getData(), collection.getSize(), -1, true },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own file, named from the case with spaces turned into hyphens and
        // given a collection extension.
        const auto file = folder.getFile().getChildFile (juce::String (c.name).replace (" ", "-") + ".ttc");
        // JUCE's replaceWithData deletes the file when the size is zero, so the empty case reaches
        // loadFontFace as a missing file.
        ASSERT_TRUE (file.replaceWithData (c.data, c.size));
        const auto typeface = platform::loadFontFace (file, c.index);
        if (c.refused)
            EXPECT_EQ (describe (typeface), "none") << c.name;
        else if (typeface != nullptr)
            render (juce::Font (typeface).withHeight (30.0f), "Ducking \xe6\x97\xa5\xe6\x9c\xac");
    }

    // Index 1 of a single-face font, a missing file and a folder all load as no typeface.
    EXPECT_EQ (describe (platform::loadFontFace (dejaVuSans, 1)), "none");
    EXPECT_EQ (describe (platform::loadFontFace (folder.getFile().getChildFile ("missing.ttc"), 0)), "none");
    EXPECT_EQ (describe (platform::loadFontFace (folder.getFile(), 0)), "none") << "a folder";
}
