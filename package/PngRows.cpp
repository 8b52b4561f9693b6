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
    failed = info == nullptr || ! start (options);
    return ! failed;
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

    // Whatever the stored form (palette, grey, 1 to 16 bits, a transparent colour), rows arrive
    // as 8-bit RGB or RGBA.
    alpha = (png_get_color_type (png, info) & PNG_COLOR_MASK_ALPHA) != 0
            || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
    channels = alpha || options.alwaysAlpha ? 4 : 3;
    png_set_expand (png);
    png_set_scale_16 (png);
    png_set_gray_to_rgb (png);
    if (channels == 4 && ! alpha)
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    interlaced = png_set_interlace_handling (png) > 1;
    png_read_update_info (png, info);

    width = (int) png_get_image_width (png, info);
    height = (int) png_get_image_height (png, info);
    return width > 0 && height > 0 && png_get_rowbytes (png, info) == getRowBytes();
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

bool PngRows::readRow (unsigned char* row)
{
    if (failed || rowsRead >= height)
        return false;

    if (! interlaced)
    {
        failed = ! readNext (row);
    }
    else
    {
        if (whole.empty())
        {
            whole.resize (getRowBytes() * (std::size_t) height);
            wholeRows.resize ((std::size_t) height);
            for (std::size_t y = 0; y < wholeRows.size(); ++y)
                wholeRows[y] = whole.data() + y * getRowBytes();
            failed = ! readAllPasses();
        }
        if (! failed)
            std::memcpy (row, whole.data() + (std::size_t) rowsRead * getRowBytes(), getRowBytes());
    }

    if (failed)
    {
        whole = {};
        wholeRows = {};
        return false;
    }
    ++rowsRead;
    return true;
}

} // namespace orvik
