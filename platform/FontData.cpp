#include "platform/FontData.h"

#include "platform/FontCollection.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform
{

bool isLoadableFontData (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    bool loadable =
        FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), static_cast<FT_Long> (size), 0, &face) == 0
        && face != nullptr && face->num_charmaps > 0;

    if (face != nullptr)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return loadable;
}

juce::Typeface::Ptr loadFontFace (const juce::File& file, int faceIndex)
{
    // Mapped, not read: of a collection only the pages of the one face's tables are touched.
    juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);
    const void* data = mapped.getData();
    auto size = mapped.getSize();

    juce::MemoryBlock face;
    if (collectionFaceCount (data, size) > 0)
    {
        face = extractCollectionFace (data, size, faceIndex);
        data = face.getData();
        size = face.getSize();
    }
    else if (faceIndex != 0)
    {
        return nullptr;
    }

    if (! isLoadableFontData (data, size))
        return nullptr;

    // The font layer keeps its own copy of the bytes.
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

} // namespace platform
