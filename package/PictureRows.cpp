/*
 * Opens a picture only after its header's announced size passes, picks the PNG or JPEG reader by
 * the first byte, and makes readRow stop for good after a failure or the last row.
 */
#include "package/PictureRows.h"

#include "package/ImageHeader.h"
#include "package/JpegRows.h"
#include "package/PngRows.h"

namespace orvik
{

std::unique_ptr<PictureRows> PictureRows::open (const void* data, std::size_t size, const Options& options)
{
    // The size the header announces decides before either library sees a byte.
    int announcedWidth = 0, announcedHeight = 0;
    if (! readImageHeaderSize (data, size, announcedWidth, announcedHeight) || announcedWidth <= 0
        || announcedHeight <= 0 || announcedWidth > options.largestSide || announcedHeight > options.largestSide)
        return nullptr;

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::unique_ptr<PictureRows> rows;
    // The header check passed, so at least one byte exists; 0x89 starts only a PNG, and a JPEG
    // starts with 0xff.
    if (bytes[0] == 0x89)
        rows = std::make_unique<PngRows> (bytes, size);
    else
        rows = std::make_unique<JpegRows> (bytes, size);

    // The decoder's own dimensions must equal the announced ones, so what the header check saw is
    // what is read.
    if (! rows->readHeader (options) || rows->width != announcedWidth || rows->height != announcedHeight)
        return nullptr;
    return rows;
}

bool PictureRows::readRow (unsigned char* row)
{
    if (failed || rowsRead >= height)
        return false;

    // failed latches: after one false answer decodeRow is never called again, keeping its
    // once-per-row rule.
    failed = ! decodeRow (row);
    if (failed)
        return false;
    // Only rows decoded without error are counted, and reaching height ends reading.
    ++rowsRead;
    return true;
}

} // namespace orvik
