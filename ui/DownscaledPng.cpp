#include "ui/DownscaledPng.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace ambrel
{

namespace
{
struct MemoryReader
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t count)
{
    auto& reader = *static_cast<MemoryReader*> (png_get_io_ptr (png));
    if (count > reader.size - reader.position)
        png_error (png, "read past the end");
    std::memcpy (out, reader.data + reader.position, count);
    reader.position += count;
}

void quietWarning (png_structp, png_const_charp) {}

// The source pixels one output pixel covers along one axis, with the shares of the two it covers
// in part; the output is smaller, so each covers more than one.
struct Span
{
    int first = 0, last = 0;
    float firstWeight = 1.0f, lastWeight = 1.0f;
};

std::vector<Span> spansAlong (int sourceLength, int outputLength)
{
    std::vector<Span> spans ((std::size_t) outputLength);
    const double step = (double) sourceLength / (double) outputLength;
    for (int i = 0; i < outputLength; ++i)
    {
        const double from = i * step, to = (i + 1) * step;
        auto& span = spans[(std::size_t) i];
        span.first = (int) std::floor (from);
        span.last = juce::jmin (sourceLength - 1, (int) std::ceil (to) - 1);
        span.firstWeight = (float) (span.first + 1 - from);
        span.lastWeight = (float) (to - span.last);
        if (span.last == span.first)
            span.firstWeight = span.lastWeight = (float) step;
    }
    return spans;
}

// One row of source pixels (stride bytes each) reduced across to the output's width: K values per
// output pixel, taken from the pixel's bytes at offset, premultiplied by its alpha (byte 3) when
// asked.
template <int stride, int K, int offset, bool premultiply>
void reduceAcross (const unsigned char* row, const std::vector<Span>& spans, float* out)
{
    for (const auto& span : spans)
    {
        float sum[K] = {};
        const auto add = [&sum] (const unsigned char* p, float weight)
        {
            const float k = premultiply ? weight * (float) p[3] * (1.0f / 255.0f) : weight;
            for (int c = 0; c < K; ++c)
                sum[c] += (float) p[offset + c] * (premultiply && c == 3 ? weight : k);
        };

        add (row + stride * span.first, span.firstWeight);
        if constexpr (premultiply)
        {
            for (int x = span.first + 1; x < span.last; ++x)
                add (row + stride * x, 1.0f);
        }
        else
        {
            // Whole pixels in between: summed as integers.
            unsigned int whole[K] = {};
            for (int x = span.first + 1; x < span.last; ++x)
                for (int c = 0; c < K; ++c)
                    whole[c] += row[stride * x + offset + c];
            for (int c = 0; c < K; ++c)
                sum[c] += (float) whole[c];
        }
        if (span.last > span.first)
            add (row + stride * span.last, span.lastWeight);

        for (int c = 0; c < K; ++c)
            *out++ = sum[c];
    }
}

// The whole picture decoded by the framework, then resampled: for what the row reader leaves out.
juce::Image decodeWholeAndResample (const void* data, std::size_t size, int width, int height,
                                    juce::Image::PixelFormat format)
{
    auto whole = juce::ImageFileFormat::loadFrom (data, size);
    if (! whole.isValid())
        return {};

    if (whole.getWidth() != width || whole.getHeight() != height)
        whole = whole.rescaled (width, height, juce::Graphics::highResamplingQuality);

    return whole.convertedToFormat (format);
}

class RowReader
{
public:
    RowReader (const void* data, std::size_t size)
        : reader { static_cast<const unsigned char*> (data), size }
    {
        png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
        if (png != nullptr)
            info = png_create_info_struct (png);
    }

    ~RowReader() { png_destroy_read_struct (&png, &info, nullptr); }

    RowReader (const RowReader&) = delete;
    RowReader& operator= (const RowReader&) = delete;

    // Each libpng call that may fail jumps back to its own small frame, which holds nothing that
    // a jump could skip the destruction of.
    bool readHeader (bool alphaWanted)
    {
        if (setjmp (png_jmpbuf (png)))
            return false;

        png_set_read_fn (png, &reader, readFromMemory);
        // The pictures are the program's own, built into it: a chunk's checksum could only tell
        // what the build already checked, and computing it is a good part of a large decode.
        png_set_crc_action (png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
        png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_read_info (png, info);
        if (png_get_interlace_type (png, info) != PNG_INTERLACE_NONE)
            return false;

        // Whatever the stored form, rows arrive as 8-bit RGB, or RGBA when the picture has alpha
        // or the alpha is what is wanted.
        alpha = (png_get_color_type (png, info) & PNG_COLOR_MASK_ALPHA) != 0
                || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
        png_set_expand (png);
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        if (! alpha && alphaWanted)
            png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info (png, info);
        return true;
    }

    bool readRow (unsigned char* row)
    {
        if (setjmp (png_jmpbuf (png)))
            return false;

        png_read_row (png, row, nullptr);
        return true;
    }

    bool hasAlpha() const { return alpha; }
    bool isInterlaced() const { return png_get_interlace_type (png, info) != PNG_INTERLACE_NONE; }
    png_size_t rowBytes() const { return png_get_rowbytes (png, info); }

    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryReader reader;
    bool alpha = false;
};
} // namespace

juce::Rectangle<int> pngSize (const void* data, std::size_t size)
{
    // Signature, then the IHDR chunk's length and type, then width and height (big-endian).
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (data == nullptr || size < 24 || png_sig_cmp (bytes, 0, 8) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};

    const auto read32 = [bytes] (int at)
    { return (juce::uint32) ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]); };
    const auto w = read32 (16), h = read32 (20);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu)
        return {};
    return { (int) w, (int) h };
}

juce::Image decodePngAtSize (const void* data, std::size_t size, int width, int height,
                             juce::Image::PixelFormat format)
{
    const auto source = pngSize (data, size);
    if (source.isEmpty() || width <= 0 || height <= 0)
        return {};

    if (width >= source.getWidth() || height >= source.getHeight())
        return decodeWholeAndResample (data, size, width, height, format);

    RowReader reader (data, size);
    if (reader.info == nullptr)
        return {};

    if (! reader.readHeader (format == juce::Image::SingleChannel))
        return reader.isInterlaced() ? decodeWholeAndResample (data, size, width, height, format) : juce::Image();

    const int sourceWidth = source.getWidth(), sourceHeight = source.getHeight();
    if (reader.rowBytes() != (png_size_t) sourceWidth * (reader.hasAlpha() || format == juce::Image::SingleChannel ? 4 : 3))
        return {};

    const auto across = spansAlong (sourceWidth, width);
    const auto down = spansAlong (sourceHeight, height);
    const float area = (float) sourceWidth / (float) width * (float) sourceHeight / (float) height;

    // Per output pixel: the alpha alone, red green blue, or red green blue alpha premultiplied.
    const bool alphaOnly = format == juce::Image::SingleChannel;
    const bool opaque = ! reader.hasAlpha();
    const int K = alphaOnly ? 1 : opaque ? 3 : 4;
    juce::Image result (alphaOnly ? juce::Image::SingleChannel : opaque ? juce::Image::RGB : juce::Image::ARGB, width,
                        height, false);

    const std::size_t rowFloats = (std::size_t) (width * K);
    std::vector<unsigned char> row (reader.rowBytes());
    std::vector<float> reduced (rowFloats), sum (rowFloats, 0.0f), next (rowFloats, 0.0f);

    const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
    const auto byte = [area] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v / area)); };
    const auto writeRow = [&] (int y)
    {
        const float* s = sum.data();
        for (int x = 0; x < width; ++x, s += K)
        {
            auto* p = pixels.getPixelPointer (x, y);
            if (alphaOnly)
                *p = byte (s[0]);
            else if (opaque)
                reinterpret_cast<juce::PixelRGB*> (p)->setARGB (255, byte (s[0]), byte (s[1]), byte (s[2]));
            else
                reinterpret_cast<juce::PixelARGB*> (p)->setARGB (byte (s[3]), byte (s[0]), byte (s[1]), byte (s[2]));
        }
    };

    int sourceY = 0;
    for (int y = 0; y < height; ++y)
    {
        // The rows this output row shares with the previous one were added to it already.
        std::swap (sum, next);
        std::fill (next.begin(), next.end(), 0.0f);
        const auto& span = down[(std::size_t) y];

        for (; sourceY <= span.last; ++sourceY)
        {
            if (! reader.readRow (row.data()))
                return {};

            if (alphaOnly)
                reduceAcross<4, 1, 3, false> (row.data(), across, reduced.data());
            else if (opaque)
                reduceAcross<3, 3, 0, false> (row.data(), across, reduced.data());
            else
                reduceAcross<4, 4, 0, true> (row.data(), across, reduced.data());

            float weight = 1.0f;
            if (sourceY == span.first)
                weight = span.firstWeight;
            else if (sourceY == span.last)
                weight = span.lastWeight;

            for (std::size_t i = 0; i < rowFloats; ++i)
                sum[i] += reduced[i] * weight;

            // A row the border passes through gives the rest of itself to the next output row.
            if (sourceY == span.last && weight < 1.0f && y + 1 < height)
            {
                const float rest = 1.0f - weight;
                for (std::size_t i = 0; i < rowFloats; ++i)
                    next[i] += reduced[i] * rest;
            }
        }

        writeRow (y);
    }

    return result;
}

} // namespace ambrel
