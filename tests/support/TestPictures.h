#pragma once
// Pictures for the picture decoder's tests, made at test time: pixels of our own written to PNG or
// JPEG by ImageMagick's convert, which also decodes them back as the reference; and copies of such
// pictures broken in the ways a package's picture was found broken. No test framework.

#include "tests/support/ExternalTools.h"

#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testsupport
{

inline std::string readWholeFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline bool writeWholeFile (const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), (std::streamsize) bytes.size());
    return out.good();
}

// Straight RGBA pixels, row by row, 8 bits a channel.
struct Pixels
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// A pattern with every channel changing across and down, and the alpha as asked: opaque, fully
// transparent black on a diagonal grid and opaque elsewhere, or a ramp.
enum class Alpha
{
    opaque,
    holes,
    ramp
};

inline Pixels patternPixels (int width, int height, Alpha alpha)
{
    Pixels p { width, height, {} };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t a = alpha == Alpha::opaque ? 255
                              : alpha == Alpha::holes ? ((x + y) % 5 == 0 ? 0 : 255)
                                                      : uint8_t ((x * 13 + y * 3) % 256);
            if (a == 0)
                p.rgba.insert (p.rgba.end(), { 0, 0, 0, 0 });
            else
                p.rgba.insert (p.rgba.end(), { uint8_t (x * 255 / std::max (1, width - 1)), uint8_t ((y * 11) % 256),
                                               uint8_t ((x * y + 40) % 256), a });
        }
    return p;
}

// The pixels written by convert with its options (output format and settings) into a file named
// by the last option; the file's bytes, empty when convert failed. 16 bits: each channel of the
// pattern is spread over two bytes with a low byte of its own, so that 16 bits carry more than 8.
inline std::string convertPicture (const Pixels& pixels, const std::vector<std::string>& options, int depth = 8)
{
    TempFolder folder;
    std::string raw;
    for (size_t i = 0; i < pixels.rgba.size(); ++i)
    {
        raw.push_back ((char) pixels.rgba[i]);
        if (depth == 16)
            raw.push_back ((char) ((i * 37) % 256));
    }
    if (folder.path.empty() || ! writeWholeFile (folder.path / "in.rgba", raw))
        return {};

    std::vector<std::string> args { "convert", "-size", std::to_string (pixels.width) + "x" + std::to_string (pixels.height),
                                    "-depth", std::to_string (depth), "rgba:" + (folder.path / "in.rgba").string() };
    for (size_t i = 0; i + 1 < options.size(); ++i)
        args.push_back (options[i]);
    // The output may carry a format prefix ("PNG8:out.png").
    const auto& target = options.back();
    const auto colon = target.find (':');
    const auto prefix = colon == std::string::npos ? std::string() : target.substr (0, colon + 1);
    const auto name = colon == std::string::npos ? target : target.substr (colon + 1);
    args.push_back (prefix + (folder.path / name).string());
    return runProgram (args) ? readWholeFile (folder.path / name) : std::string();
}

// What convert decodes from the picture: straight RGBA, 8 bits a channel; empty when it fails.
inline std::vector<uint8_t> referencePixels (const std::string& picture)
{
    TempFolder folder;
    if (folder.path.empty() || ! writeWholeFile (folder.path / "picture", picture))
        return {};
    if (! runProgram ({ "convert", (folder.path / "picture").string(), "-depth", "8", "rgba:" + (folder.path / "out").string() }))
        return {};
    const auto bytes = readWholeFile (folder.path / "out");
    return { bytes.begin(), bytes.end() };
}

// PNG chunks, to damage a picture where it matters and keep the rest valid.
struct PngChunk
{
    std::string type;
    std::string data;
};

inline uint32_t crc32Of (const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string bigEndian32 (uint32_t v)
{
    return { char (v >> 24), char ((v >> 16) & 0xff), char ((v >> 8) & 0xff), char (v & 0xff) };
}

inline std::vector<PngChunk> pngChunks (const std::string& png)
{
    std::vector<PngChunk> chunks;
    for (size_t at = 8; at + 12 <= png.size();)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (png.data() + at);
        const size_t length = (size_t (p[0]) << 24) | (size_t (p[1]) << 16) | (size_t (p[2]) << 8) | p[3];
        if (length > png.size() - at - 12)
            break;
        chunks.push_back ({ png.substr (at + 4, 4), png.substr (at + 8, length) });
        at += length + 12;
    }
    return chunks;
}

// The chunks as a PNG, each with its correct checksum.
inline std::string pngOf (const std::vector<PngChunk>& chunks)
{
    std::string png ("\x89PNG\r\n\x1a\n", 8);
    for (const auto& chunk : chunks)
        png += bigEndian32 ((uint32_t) chunk.data.size()) + chunk.type + chunk.data
               + bigEndian32 (crc32Of (chunk.type + chunk.data));
    return png;
}

// The PNG with one change to each chunk of that type, checksums made right again.
template <typename Change>
std::string withChunks (const std::string& png, const std::string& type, Change&& change)
{
    auto chunks = pngChunks (png);
    for (auto& chunk : chunks)
        if (chunk.type == type)
            change (chunk.data);
    return pngOf (chunks);
}

inline std::string withoutChunks (const std::string& png, const std::string& type)
{
    auto chunks = pngChunks (png);
    std::erase_if (chunks, [&type] (const PngChunk& c) { return c.type == type; });
    return pngOf (chunks);
}

inline std::string withPngSize (const std::string& png, uint32_t width, uint32_t height)
{
    return withChunks (png, "IHDR", [&] (std::string& data) { data.replace (0, 8, bigEndian32 (width) + bigEndian32 (height)); });
}

// The offset of a JPEG marker's segment (its 0xff), searched from the start; npos when absent.
inline size_t jpegMarker (const std::string& jpeg, unsigned char marker)
{
    for (size_t at = 0; at + 1 < jpeg.size(); ++at)
        if ((unsigned char) jpeg[at] == 0xff && (unsigned char) jpeg[at + 1] == marker)
            return at;
    return std::string::npos;
}

// A progressive JPEG of the pixels (alpha dropped) with one scan for the DC coefficients and one
// for each AC coefficient of each component: 190 scans, each valid, where a writer makes about ten.
// libjpeg's own writer makes it, from a script of scans; empty when it fails.
inline std::string jpegOfEveryCoefficientScan (const Pixels& pixels)
{
    jpeg_compress_struct compressor {};
    jpeg_error_mgr errors {};
    compressor.err = jpeg_std_error (&errors);
    jpeg_create_compress (&compressor);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&compressor, &out, &size);
    compressor.image_width = (JDIMENSION) pixels.width;
    compressor.image_height = (JDIMENSION) pixels.height;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults (&compressor);

    std::vector<jpeg_scan_info> scans { { 3, { 0, 1, 2, 0 }, 0, 0, 0, 0 } };
    for (int component = 0; component < 3; ++component)
        for (int k = 1; k < 64; ++k)
            scans.push_back ({ 1, { component, 0, 0, 0 }, k, k, 0, 0 });
    compressor.scan_info = scans.data();
    compressor.num_scans = (int) scans.size();
    jpeg_start_compress (&compressor, TRUE);
    std::vector<JSAMPLE> row ((std::size_t) pixels.width * 3);
    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[(std::size_t) (x * 3 + c)] = pixels.rgba[(std::size_t) ((y * pixels.width + x) * 4 + c)];
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&compressor, rows, 1);
    }
    jpeg_finish_compress (&compressor);
    jpeg_destroy_compress (&compressor);
    std::string bytes (reinterpret_cast<const char*> (out), size);
    std::free (out);
    return bytes;
}

struct BrokenPicture
{
    std::string what;
    std::string bytes;
};

// Pictures no decoder may show: each damaged in one way, the rest of it valid. The first four
// are those that once ended the program at every start; empty when convert is missing.
inline std::vector<BrokenPicture> brokenPictures()
{
    const auto png = convertPicture (patternPixels (64, 48, Alpha::opaque), { "PNG24:out.png" });
    const auto jpeg = convertPicture (patternPixels (64, 48, Alpha::opaque), { "-quality", "90", "out.jpg" });
    const auto palette = convertPicture (patternPixels (64, 48, Alpha::opaque), { "-colors", "16", "PNG8:out.png" });
    if (png.empty() || jpeg.empty() || palette.empty())
        return {};

    auto badHeaderSum = png;
    badHeaderSum[29] = char (badHeaderSum[29] ^ 0x55); // the first byte of IHDR's checksum

    // Deflate's first block type set to the reserved 3.
    const auto badBlockType = withChunks (png, "IDAT", [] (std::string& d) { d[2] = char (d[2] | 0x06); });

    auto cutScan = jpeg;
    const auto scan = jpegMarker (jpeg, 0xda);
    cutScan.resize (scan + (jpeg.size() - scan) / 2);

    // End-of-image in the middle of the scan.
    auto endInScan = jpeg;
    endInScan.replace (scan + (jpeg.size() - scan) / 2, 2, "\xff\xd9");

    auto hugeJpeg = jpeg;
    const auto frame = jpegMarker (jpeg, 0xc0);
    hugeJpeg.replace (frame + 5, 4, "\xff\xff\xff\xff");
    auto noLines = jpeg;
    noLines.replace (frame + 5, 2, std::string (2, '\0'));

    // Every row there, but the file ends within the last image data chunk's checksum.
    const auto lastData = png.rfind ("IDAT");
    const auto dataLength = (std::size_t) (unsigned char) png[lastData - 4] << 24 | (std::size_t) (unsigned char) png[lastData - 3] << 16
                            | (std::size_t) (unsigned char) png[lastData - 2] << 8 | (std::size_t) (unsigned char) png[lastData - 1];
    const auto cutInSum = png.substr (0, lastData + 4 + dataLength + 2);

    // A palette of two entries for indices up to 15.
    const auto shortPalette = withChunks (palette, "PLTE", [] (std::string& d) { d.resize (6); });

    return {
        { "PNG with a bad checksum in its header", badHeaderSum },
        { "PNG cut off in its image data", png.substr (0, png.size() / 2) },
        { "PNG of 0 x 0", withPngSize (png, 0, 0) },
        { "PNG of 4096 x 1 with too little image data", withPngSize (png, 4096, 1) },
        { "PNG cut off in its header", png.substr (0, 30) },
        { "PNG cut off after its rows, in the checksum of its image data", cutInSum },
        { "PNG declaring 20000 x 20000", withPngSize (png, 20000, 20000) },
        { "PNG declaring 4097 x 4096", withPngSize (png, 4097, 4096) },
        { "PNG with a bad zlib header", withChunks (png, "IDAT", [] (std::string& d) { d[0] = 0x0f; }) },
        { "PNG with a reserved deflate block type", badBlockType },
        { "PNG without image data", withoutChunks (png, "IDAT") },
        { "PNG with palette indices past its palette", shortPalette },
        { "empty file", "" },
        { "JPEG cut off in its scan", cutScan },
        { "JPEG cut off in its header", jpeg.substr (0, scan / 2) },
        { "JPEG ending in the middle of its scan", endInScan },
        { "JPEG declaring 65535 x 65535", hugeJpeg },
        { "JPEG of 0 lines", noLines },
        // Each scan may make the decoder go over the whole picture again.
        { "JPEG of 190 scans", jpegOfEveryCoefficientScan (patternPixels (64, 48, Alpha::opaque)) },
        { "GIF", std::string ("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35) },
    };
}

} // namespace testsupport
