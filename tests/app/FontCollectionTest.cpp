// Faces of font collections made into fonts of their own, on Debian's installed collections.
#include "platform/FontCollection.h"
#include "platform/FontData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// Debian's install paths; every test skips when the files it needs are missing.
const juce::File notoFolder ("/usr/share/fonts/opentype/noto");
const juce::File notoRegular = notoFolder.getChildFile ("NotoSansCJK-Regular.ttc");
const juce::File notoBold = notoFolder.getChildFile ("NotoSansCJK-Bold.ttc");
const juce::File dejaVuSans ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// The result of loadFileAsData is not checked, so tests make sure that the file exists before
// loading it.
juce::MemoryBlock load (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::String describe (const juce::Typeface::Ptr& typeface)
{
    return typeface == nullptr ? juce::String ("none") : typeface->getName() + "/" + typeface->getStyle();
}

// Reads a big-endian 32-bit value at a byte offset, as font headers store them; there is no bounds
// check, so at + 4 must lie within the data.
std::uint32_t read32 (const juce::MemoryBlock& data, size_t at)
{
    auto* p = static_cast<const juce::uint8*> (data.getData()) + at;
    return juce::ByteOrder::bigEndianInt (p);
}

void write32 (juce::MemoryBlock& data, size_t at, std::uint32_t value)
{
    auto* p = static_cast<juce::uint8*> (data.getData()) + at;
    p[0] = juce::uint8 (value >> 24);
    p[1] = juce::uint8 (value >> 16);
    p[2] = juce::uint8 (value >> 8);
    p[3] = juce::uint8 (value);
}
}

TEST (FontCollection, FacesOfTheInstalledCollections)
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

    for (const auto& c : cases)
    {
        const auto collection = load (c.file);
        // Both collections hold ten faces; a single face counts as 0 and not as 1.
        EXPECT_EQ (platform::collectionFaceCount (collection.getData(), collection.getSize()), 10);

        const auto face = platform::extractCollectionFace (collection.getData(), collection.getSize(), c.index);
        ASSERT_GT (face.getSize(), 0u) << c.expected;
        // Extraction copies only the tables that this face uses, so the result is smaller than the
        // collection and is itself a plain font.
        EXPECT_LT (face.getSize(), collection.getSize()) << "the other faces' own tables stay behind";
        EXPECT_EQ (platform::collectionFaceCount (face.getData(), face.getSize()), 0) << "a single face";

        ASSERT_TRUE (platform::isLoadableFontData (face.getData(), face.getSize())) << c.expected;
        EXPECT_EQ (describe (juce::Typeface::createSystemTypefaceFor (face.getData(), face.getSize())), c.expected);
        EXPECT_EQ (describe (platform::loadFontFace (c.file, c.index)), c.expected);
    }
}

TEST (FontCollection, RefusesWhatHoldsNoSuchFace)
{
    if (! notoRegular.existsAsFile() || ! dejaVuSans.existsAsFile())
        GTEST_SKIP() << "fonts-noto-cjk or fonts-dejavu-core is not installed";

    const auto collection = load (notoRegular);
    const auto plainFont = load (dejaVuSans);

    // Every table of face 0 pointed at its largest one: one face bigger than the whole file.
    auto repeated = collection;
    // In an OpenType collection header the tag, version and face count take the first 12 bytes, so
    // the offset of face 0's table directory is at byte 12.
    const auto directory = read32 (collection, 12);
    // The table count is a 16-bit value 4 bytes into the directory, after the sfnt version.
    const auto tables = juce::ByteOrder::bigEndianShort (static_cast<const char*> (collection.getData()) + directory
                                                         + 4);
    size_t largest = 0;
    // Table records start 12 bytes into the directory and are 16 bytes each, with the offset at +8
    // and the length at +12; this loop finds the record with the greatest length.
    for (size_t i = 0; i < tables; ++i)
        if (read32 (collection, directory + 12 + 16 * i + 12) > read32 (collection, directory + 12 + 16 * largest + 12))
            largest = i;
    // Points every record at the largest table, so adding up the lengths gives a face bigger than
    // the whole file.
    for (size_t i = 0; i < tables; ++i)
    {
        write32 (repeated, directory + 12 + 16 * i + 8, read32 (collection, directory + 12 + 16 * largest + 8));
        write32 (repeated, directory + 12 + 16 * i + 12, read32 (collection, directory + 12 + 16 * largest + 12));
    }

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& data;
        size_t size;
        int index;
        int faces;
    };
    // The faces column is the expected count. At 11 bytes the 12-byte header is incomplete; at 40
    // bytes the ten 4-byte face offsets need 12 + 40 = 52 bytes and do not fit, so both count 0.
    // Later cases keep the count but must still fail extraction.
    const Case cases[] = {
        { "a single-face font", plainFont, plainFont.getSize(), 0, 0 },
        { "index below the first face", collection, collection.getSize(), -1, 10 },
        { "index past the last face", collection, collection.getSize(), 10, 10 },
        { "header cut short", collection, 11, 0, 0 },
        { "face offsets cut short", collection, 40, 0, 0 },
        { "table directory cut short", collection, directory + 100, 0, 10 },
        { "tables past the end", collection, 1 << 20, 0, 10 },
        { "a table counted many times", repeated, repeated.getSize(), 0, 10 },
        { "no data", collection, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (platform::collectionFaceCount (c.data.getData(), c.size), c.faces) << c.name;
        EXPECT_EQ (platform::extractCollectionFace (c.data.getData(), c.size, c.index).getSize(), 0u) << c.name;
    }

    // A null pointer counts no faces even when the size is not zero.
    EXPECT_EQ (platform::collectionFaceCount (nullptr, 100), 0);
    // A plain font loads only at index 0; index 1 and a missing file both give no typeface.
    EXPECT_EQ (describe (platform::loadFontFace (dejaVuSans, 0)), "DejaVu Sans/Book");
    EXPECT_EQ (describe (platform::loadFontFace (dejaVuSans, 1)), "none");
    EXPECT_EQ (describe (platform::loadFontFace (notoFolder.getChildFile ("missing.ttc"), 0)), "none");
}
