#pragma once
// PictureRows over libjpeg: baseline and progressive, grey, colour and CMYK. libjpeg goes on past
// damaged data with a warning and fills in grey; here a warning ends the picture like an error.

#include "package/PictureRows.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <vector>

namespace orvik
{

class JpegRows final : public PictureRows
{
public:
    JpegRows (const unsigned char* data, std::size_t size);
    ~JpegRows() override;

    struct Errors
    {
        jpeg_error_mgr manager; // first: libjpeg hands out a pointer to it
        std::jmp_buf jump;
    };

protected:
    bool readHeader (const Options& options) override;
    bool decodeRow (unsigned char* row) override;

private:
    // Each holds nothing a jump from the library could skip the destruction of.
    bool start (const Options& options);
    bool readNext (unsigned char* row);

    const unsigned char* data;
    std::size_t size;
    jpeg_decompress_struct decompressor {};
    Errors errors {};
    jpeg_progress_mgr progress {};
    bool cmyk = false;
    std::vector<unsigned char> cmykRow;
};

} // namespace orvik
