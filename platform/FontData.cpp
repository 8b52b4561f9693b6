#include "platform/FontData.h"

#include "platform/FontCollection.h"

#include <malloc.h>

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
    juce::Typeface::Ptr typeface;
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

        // The font layer keeps its own copy of the bytes.
        if (isLoadableFontData (data, size))
            typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    }

    // A face is some 17 MB: the heap may keep the pages of the copy just freed, below the font
    // layer's, unless asked to give them back.
    malloc_trim (0);
    return typeface;
}

} // namespace platform
