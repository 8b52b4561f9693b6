#include "package/PngRows.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace orvik
{

namespace
{
// Image data is handed over in pieces this small, so that what one piece inflates to (up to about
// a thousand times its size, and more once 1-bit pixels are widened) waits for the reader in a
// buffer of a few megabytes at most.
constexpr std::size_t imageDataPiece = 256;

// Nothing the decoder keeps is larger than a palette; libpng warns of longer chunks and skips them.
constexpr png_alloc_size_t largestKeptChunk = 64 * 1024;

// libpng must not go on after an error: back to the jump point of the call under way.
[[noreturn]] void jumpBack (png_structp png, png_const_charp) { png_longjmp (png, 1); }

void quiet (png_structp, png_const_charp) {}

std::size_t bigEndian32 (const unsigned char* p)
{
    return (std::size_t (p[0]) << 24) | (std::size_t (p[1]) << 16) | (std::size_t (p[2]) << 8) | p[3];
}
} // namespace

PngRows::PngRows (const unsigned char* bytes, std::size_t byteCount)
    : data (bytes)
    , size (byteCount)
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

    alwaysAlpha = options.alwaysAlpha;
    checkSums = options.checkSums;
    png_set_user_limits (png, (png_uint_32) options.largestSide, (png_uint_32) options.largestSide);
    if (! checkSums)
    {
        png_set_crc_action (png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
        png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    }
    // Every ancillary chunk but tRNS, known to libpng or not, is passed over: texts are not
    // inflated, profiles not read, nothing is kept. Should one get through, none is cached.
    png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max (png, 1);
    png_set_chunk_malloc_max (png, largestKeptChunk);
    png_set_progressive_read_fn (png, this, headerRead, rowDecoded, nullptr);

    while (! headerDone)
        if (! feedNextPiece())
            return false;
    return width > 0 && height > 0;
}

// The next piece of the file: the signature; a whole chunk (libpng waits for all of one before it
// reads it, and so it is read in place); image data a small piece at a time. False when the file
// has no more.
bool PngRows::feedNextPiece()
{
    if (fed >= size)
        return false;

    std::size_t piece = 0;
    if (fed == 0)
    {
        piece = std::min<std::size_t> (8, size);
    }
    else
    {
        if (chunkLeft == 0)
        {
            const std::size_t left = size - fed;
            chunkCut = left < 8 || (std::size_t) bigEndian32 (data + fed) + 12 > left;
            chunkLeft = chunkCut ? left : (std::size_t) bigEndian32 (data + fed) + 12;
            pieceSize = left >= 8 && std::memcmp (data + fed + 4, "IDAT", 4) == 0 ? imageDataPiece : chunkLeft;
        }
        piece = std::min (chunkLeft, pieceSize);
        chunkLeft -= piece;
    }
    png_process_data (png, info, const_cast<unsigned char*> (data + fed), piece);
    fed += piece;
    return true;
}

void PngRows::headerRead (png_structp png, png_infop)
{
    static_cast<PngRows*> (png_get_progressive_ptr (png))->setUpRows();
}

void PngRows::setUpRows()
{
    // Whatever the stored form (grey, 1 to 16 bits, a transparent colour), rows arrive as 8-bit
    // RGB or RGBA, or as one index a byte for a palette.
    alpha = (png_get_color_type (png, info) & PNG_COLOR_MASK_ALPHA) != 0
            || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
    channels = alpha || alwaysAlpha ? 4 : 3;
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
    if (width <= 0 || height <= 0 || storedRowBytes != (paletteEntries > 0 ? (std::size_t) width : getRowBytes()))
        png_error (png, "rows of an unexpected form");
    if (interlaced)
        decoded.resize (storedRowBytes * (std::size_t) height);
    headerDone = true;
}

void PngRows::rowDecoded (png_structp png, png_bytep row, png_uint_32 rowNumber, int pass)
{
    static_cast<PngRows*> (png_get_progressive_ptr (png))->keepRow (row, rowNumber, pass);
}

// Rows come in order; with interlacing, every row of each of the seven passes, null where a pass
// leaves a row as it was, the last pass ending with the last row.
void PngRows::keepRow (const unsigned char* row, png_uint_32 rowNumber, int pass)
{
    if (lastRowDecoded || rowNumber >= (png_uint_32) height)
        png_error (png, "a row past the last");

    if (interlaced)
    {
        png_progressive_combine_row (png, decoded.data() + rowNumber * storedRowBytes, row);
        lastRowDecoded = pass == 6 && rowNumber + 1 == (png_uint_32) height;
        return;
    }
    if (row == nullptr)
        png_error (png, "no row");
    if (decodedStart == decoded.size())
    {
        decoded.clear();
        decodedStart = 0;
    }
    decoded.insert (decoded.end(), row, row + storedRowBytes);
    lastRowDecoded = rowNumber + 1 == (png_uint_32) height;
}

bool PngRows::decodeUntilRowWaits()
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    const bool waiting = interlaced ? lastRowDecoded : decodedStart < decoded.size();
    if (! waiting)
        while (interlaced ? ! lastRowDecoded : decodedStart == decoded.size())
            if (! feedNextPiece())
                return false;

    // Once, after the last row (which a small picture gives while its header is read):
    if (lastRowDecoded && ! endChecked)
    {
        endChecked = true;
        // A file cut short within the chunk that holds the last row is broken, though every row
        // came out: libpng would only wait for the rest.
        if (chunkCut)
            return false;

        // The rest of the last chunk of image data is only checked against its checksum: past the
        // last row libpng inflates no more.
        if (checkSums && chunkLeft > 0)
        {
            const std::size_t rest = chunkLeft;
            chunkLeft = 0;
            png_process_data (png, info, const_cast<unsigned char*> (data + fed), rest);
            fed += rest;
        }
    }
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
    if (! decodeUntilRowWaits())
    {
        decoded = {};
        return false;
    }

    const unsigned char* stored = nullptr;
    if (interlaced)
    {
        stored = decoded.data() + (std::size_t) rowsRead * storedRowBytes;
    }
    else
    {
        stored = decoded.data() + decodedStart;
        decodedStart += storedRowBytes;
    }

    if (paletteEntries > 0)
        return colour (stored, row);
    std::memcpy (row, stored, storedRowBytes);
    return true;
}

} // namespace orvik
