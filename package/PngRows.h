#pragma once
// PictureRows over libpng. An interlaced picture has its rows only after its last pass, so it is
// decoded whole at the first row asked for and handed out from there. Palette pictures are read as
// indices and coloured here: libpng colours an index past the palette black without a word.

#include "package/PictureRows.h"

#include <png.h>

#include <array>
#include <vector>

namespace orvik
{

class PngRows final : public PictureRows
{
public:
    PngRows (const unsigned char* data, std::size_t size);
    ~PngRows() override;

    struct Source
    {
        const unsigned char* data;
        std::size_t size;
        std::size_t position = 0;
    };

protected:
    bool readHeader (const Options& options) override;
    bool decodeRow (unsigned char* row) override;

private:
    // Each holds nothing a jump from the library could skip the destruction of.
    bool start (const Options& options);
    bool readNext (unsigned char* row);
    bool readAllPasses();
    bool colour (const unsigned char* indices, unsigned char* row) const;

    Source source;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::size_t storedRowBytes = 0; // as libpng hands rows out: indices for a palette picture
    int paletteEntries = 0;         // 0: no palette picture
    std::array<unsigned char, 256 * 4> palette {}; // RGBA per entry
    bool interlaced = false;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> whole;
    std::vector<png_bytep> wholeRows;
};

} // namespace orvik
