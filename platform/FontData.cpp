#include "platform/FontData.h"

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

} // namespace platform
