#include "package/JpegRows.h"

namespace orvik
{

namespace
{
// A progressive picture has about ten scans; each scan can make the decoder pass over the whole
// picture again, so a file of thousands of tiny scans would take minutes.
constexpr int mostScans = 100;

JpegRows::Errors& errorsOf (j_common_ptr decompressor)
{
    return *reinterpret_cast<JpegRows::Errors*> (decompressor->err);
}

[[noreturn]] void jumpBack (j_common_ptr decompressor) { std::longjmp (errorsOf (decompressor).jump, 1); }

// Level -1 is a warning about damaged data.
void warned (j_common_ptr decompressor, int level)
{
    if (level < 0)
        jumpBack (decompressor);
}

void quiet (j_common_ptr) {}

void countScans (j_common_ptr decompressor)
{
    if (reinterpret_cast<j_decompress_ptr> (decompressor)->input_scan_number > mostScans)
        jumpBack (decompressor);
}

unsigned char product (unsigned a, unsigned b) { return (unsigned char) ((a * b + 127) / 255); }
} // namespace

JpegRows::JpegRows (const unsigned char* bytes, std::size_t byteCount)
    : data (bytes)
    , size (byteCount)
{
    decompressor.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.emit_message = warned;
    errors.manager.output_message = quiet;
    progress.progress_monitor = countScans;
}

JpegRows::~JpegRows() { jpeg_destroy_decompress (&decompressor); }

bool JpegRows::readHeader (const Options& options)
{
    if (! start (options))
        return false;
    if (cmyk)
        cmykRow.resize ((std::size_t) width * 4);
    return true;
}

bool JpegRows::start (const Options& options)
{
    if (setjmp (errors.jump))
        return false;

    jpeg_create_decompress (&decompressor);
    decompressor.progress = &progress;
    // Beyond what the largest picture allowed needs, libjpeg fails instead of allocating (four
    // components of 16-bit coefficients for a progressive picture, and working rows).
    decompressor.mem->max_memory_to_use = (long) options.largestSide * options.largestSide * 10 + (16L << 20);
    jpeg_mem_src (&decompressor, data, (unsigned long) size);
    jpeg_read_header (&decompressor, TRUE);

    if (decompressor.image_width == 0 || decompressor.image_height == 0
        || decompressor.image_width > (JDIMENSION) options.largestSide
        || decompressor.image_height > (JDIMENSION) options.largestSide)
        return false;

    // libjpeg makes RGB of grey and YCbCr but not of CMYK, which is converted here.
    cmyk = decompressor.jpeg_color_space == JCS_CMYK || decompressor.jpeg_color_space == JCS_YCCK;
    alpha = false;
    channels = options.alwaysAlpha ? 4 : 3;
    decompressor.out_color_space = cmyk ? JCS_CMYK : channels == 4 ? JCS_EXT_RGBA : JCS_RGB;
    jpeg_start_decompress (&decompressor);

    width = (int) decompressor.output_width;
    height = (int) decompressor.output_height;
    return decompressor.output_components == (cmyk ? 4 : channels);
}

bool JpegRows::readNext (unsigned char* row)
{
    if (setjmp (errors.jump))
        return false;

    JSAMPROW rows[] = { row };
    return jpeg_read_scanlines (&decompressor, rows, 1) == 1;
}

bool JpegRows::decodeRow (unsigned char* row)
{
    if (! readNext (cmyk ? cmykRow.data() : row))
        return false;

    if (cmyk)
    {
        // Files with the Adobe marker (all that common writers make) store the inks inverted.
        const bool inverted = decompressor.saw_Adobe_marker != 0;
        const unsigned char* in = cmykRow.data();
        for (int x = 0; x < width; ++x, in += 4, row += channels)
        {
            const unsigned k = inverted ? in[3] : 255u - in[3];
            for (int c = 0; c < 3; ++c)
                row[c] = product (inverted ? in[c] : 255u - in[c], k);
            if (channels == 4)
                row[3] = 255;
        }
    }
    return true;
}

} // namespace orvik
