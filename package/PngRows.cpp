#include "package/PngRows.h"

#include <csetjmp>
#include <cstring>

namespace orvik
{

namespace
{
void readFromMemory (png_structp png, png_bytep out, size_t count)
{
    auto& source = *static_cast<PngRows::Source*> (png_get_io_ptr (png));
    if (count > source.size - source.position)
        png_error (png, "cut short");
    std::memcpy (out, source.data + source.position, count);
    source.position += count;
}

// libpng must not go on after an error: back to the jump point of the call under way.
[[noreturn]] void jumpBack (png_structp png, png_const_charp) { png_longjmp (png, 1); }

void quiet (png_structp, png_const_charp) {}
} // namespace

PngRows::PngRows (const unsigned char* data, std::size_t size)
    : source { data, size }
{
}

PngRows::~PngRows()
{
    if (png != nullptr)
        png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
}

bool PngRows::readHeader (const Options& options)
{
    png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, jumpBack, quiet);
    if (png != nullptr)
        info = png_create_info_struct (png);
    return info != nullptr && start (options);
}

bool PngRows::start (const Options& options)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_set_read_fn (png, &source, readFromMemory);
    png_set_user_limits (png, (png_uint_32) options.largestSide, (png_uint_32) options.largestSide);
    if (! options.checkSums)
    {
        png_set_crc_action (png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
        png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    }
    png_read_info (png, info);

    // Whatever the stored form (grey, 1 to 16 bits, a transparent colour), rows arrive as 8-bit
    // RGB or RGBA, or as one index a byte for a palette.
    alpha = (png_get_color_type (png, info) & PNG_COLOR_MASK_ALPHA) != 0
            || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
    channels = alpha || options.alwaysAlpha ? 4 : 3;
    if (png_get_color_type (png, info) == PNG_COLOR_TYPE_PALETTE)
    {
        png_colorp colours = nullptr;
        png_bytep transparency = nullptr;
        int transparent = 0;
        png_get_PLTE (png, info, &colours, &paletteEntries);
        png_get_tRNS (png, info, &transparency, &transparent, nullptr);
        for (int i = 0; i < paletteEntries; ++i)
        {
            auto* entry = palette.data() + 4 * i;
            entry[0] = colours[i].red;
            entry[1] = colours[i].green;
            entry[2] = colours[i].blue;
            entry[3] = i < transparent && transparency != nullptr ? transparency[i] : 255;
        }
        png_set_packing (png);
    }
    else
    {
        png_set_expand (png);
        png_set_scale_16 (png);
        png_set_gray_to_rgb (png);
        if (channels == 4 && ! alpha)
            png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    }
    interlaced = png_set_interlace_handling (png) > 1;
    png_read_update_info (png, info);

    width = (int) png_get_image_width (png, info);
    height = (int) png_get_image_height (png, info);
    storedRowBytes = png_get_rowbytes (png, info);
    return width > 0 && height > 0 && storedRowBytes == (paletteEntries > 0 ? (std::size_t) width : getRowBytes());
}

bool PngRows::readNext (unsigned char* row)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_read_row (png, row, nullptr);
    return true;
}

bool PngRows::readAllPasses()
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_read_image (png, wholeRows.data());
    return true;
}

bool PngRows::colour (const unsigned char* stored, unsigned char* row) const
{
    for (int x = 0; x < width; ++x, row += channels)
    {
        if (stored[x] >= paletteEntries)
            return false;
        std::memcpy (row, palette.data() + 4 * stored[x], (std::size_t) channels);
    }
    return true;
}

bool PngRows::decodeRow (unsigned char* row)
{
    const bool indexed = paletteEntries > 0;
    if (indexed && indices.empty())
        indices.resize (storedRowBytes);
    unsigned char* target = indexed ? indices.data() : row;

    bool decoded = true;
    if (! interlaced)
    {
        decoded = readNext (target);
    }
    else
    {
        if (whole.empty())
        {
            whole.resize (storedRowBytes * (std::size_t) height);
            wholeRows.resize ((std::size_t) height);
            for (std::size_t y = 0; y < wholeRows.size(); ++y)
                wholeRows[y] = whole.data() + y * storedRowBytes;
            decoded = readAllPasses();
        }
        if (decoded)
            std::memcpy (target, whole.data() + (std::size_t) rowsRead * storedRowBytes, storedRowBytes);
    }

    if (decoded && indexed)
        decoded = colour (indices.data(), row);

    if (! decoded)
    {
        whole = {};
        wholeRows = {};
    }
    return decoded;
}

} // namespace orvik
