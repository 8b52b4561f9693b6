#pragma once
// PictureRows over libpng's progressive reader, fed from memory a piece at a time. A package
// picture is anyone's file, so what it costs is bounded whatever its bytes: the ancillary chunks
// (texts, profiles, unknown ones) are passed over without being inflated or kept, and once the
// last row is out nothing more of the image data is inflated, however much the stream still
// holds. An interlaced picture has its rows only after its last pass, so it is decoded whole at
// the first row asked for and handed out from there. Palette pictures are read as indices and
// coloured here: libpng colours an index past the palette black without a word.

#include "package/PictureRows.h"

#include <png.h>

#include <array>
#include <cstddef>
#include <vector>

namespace orvik
{

class PngRows final : public PictureRows
{
public:
    PngRows (const unsigned char* data, std::size_t size);
    ~PngRows() override;

protected:
    bool readHeader (const Options& options) override;
    bool decodeRow (unsigned char* row) override;

private:
    // Each holds nothing a jump from the library could skip the destruction of.
    bool start (const Options& options);
    bool feedNextPiece();
    bool decodeUntilRowWaits();
    bool colour (const unsigned char* indices, unsigned char* row) const;

    // Called by libpng from within feedNextPiece().
    static void headerRead (png_structp png, png_infop info);
    static void rowDecoded (png_structp png, png_bytep row, png_uint_32 rowNumber, int pass);
    void setUpRows();
    void keepRow (const unsigned char* row, png_uint_32 rowNumber, int pass);

    const unsigned char* data;
    std::size_t size;
    std::size_t fed = 0;       // bytes handed to libpng so far
    std::size_t chunkLeft = 0; // of the chunk being fed, its header and checksum included
    std::size_t pieceSize = 0; // the most of that chunk handed over at once
    bool chunkCut = false;     // the file ends before that chunk does
    bool endChecked = false;   // what follows the last row
    bool alwaysAlpha = false, checkSums = true;
    bool headerDone = false, setUpFailed = false, lastRowDecoded = false;

    png_structp png = nullptr;
    png_infop info = nullptr;
    std::size_t storedRowBytes = 0; // as libpng hands rows out: indices for a palette picture
    int paletteEntries = 0;         // 0: no palette picture
    std::array<unsigned char, 256 * 4> palette {}; // RGBA per entry
    bool interlaced = false;
    // Rows decoded and not handed out yet, from a row's start; or the whole interlaced picture.
    std::vector<unsigned char> decoded;
    std::size_t decodedStart = 0;
};

} // namespace orvik
