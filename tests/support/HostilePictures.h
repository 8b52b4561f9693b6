#pragma once
// Valid pictures made to cost a decoder gigabytes and minutes: text chunks each inflating a
// thousandfold, and image data whose compressed stream goes on with zeros long after the last row.
// Made in memory in a fraction of a second: what repeats is compressed once and copied. No test
// framework.

#include "tests/support/TestPictures.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <string>
#include <functional>

namespace testsupport
{
// The process's resident memory now, or its peak since the last reset, in MiB (Linux keeps both).
inline double residentMegabytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field + ":", 0) == 0)
            return std::stod (line.substr (field.size() + 1)) / 1024.0;
    return -1.0;
}


struct HostilePicture
{
    std::string what;
    std::string bytes;
    int width = 0, height = 0;
    // The colour every decoder that shows the picture must show at a pixel (all opaque).
    std::function<std::array<uint8_t, 3> (int x, int y)> pixel;
};

// A chunk with its checksum, by zlib, which is quick on tens of megabytes.
inline std::string pngChunk (const std::string& type, const std::string& data)
{
    auto crc = crc32 (0, reinterpret_cast<const Bytef*> (type.data()), 4);
    crc = crc32_z (crc, reinterpret_cast<const Bytef*> (data.data()), data.size());
    return bigEndian32 ((uint32_t) data.size()) + type + data + bigEndian32 ((uint32_t) crc);
}

inline std::string zlibOf (const std::string& bytes)
{
    uLongf size = compressBound ((uLong) bytes.size());
    std::string out (size, '\0');
    compress2 (reinterpret_cast<Bytef*> (out.data()), &size, reinterpret_cast<const Bytef*> (bytes.data()),
               (uLong) bytes.size(), 9);
    out.resize (size);
    return out;
}

// A zlib stream of the bytes followed by `zeroMegabytes` MiB of zeros. The zeros are compressed
// once, a mebibyte after a full flush (which makes the piece decode alike wherever it stands), and
// that piece repeated; the checksum at the end covers all.
inline std::string zlibWithZerosAfter (const std::string& bytes, std::size_t zeroMegabytes, int level)
{
    z_stream z {};
    deflateInit (&z, level);
    std::string out;
    const auto run = [&] (const std::string& in, int flush)
    {
        std::string produced;
        z.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (in.data()));
        z.avail_in = (uInt) in.size();
        do
        {
            char buffer[1 << 16];
            z.next_out = reinterpret_cast<Bytef*> (buffer);
            z.avail_out = sizeof buffer;
            deflate (&z, flush);
            produced.append (buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        return produced;
    };
    const std::string zeros (1 << 20, '\0');
    out = run (bytes, Z_FULL_FLUSH);
    const auto zeroPiece = run (zeros, Z_FULL_FLUSH);
    auto end = run ({}, Z_FINISH);
    deflateEnd (&z);

    auto adler = adler32_z (1, reinterpret_cast<const Bytef*> (bytes.data()), bytes.size());
    const auto zerosAdler = adler32_z (1, reinterpret_cast<const Bytef*> (zeros.data()), zeros.size());
    out.reserve (out.size() + zeroPiece.size() * zeroMegabytes + end.size());
    for (std::size_t i = 0; i < zeroMegabytes; ++i)
    {
        out += zeroPiece;
        adler = adler32_combine (adler, zerosAdler, (z_off_t) zeros.size());
    }
    end.replace (end.size() - 4, 4, bigEndian32 ((uint32_t) adler));
    return out + end;
}

// An 8-bit PNG (colour type 2, RGB, or 0, grey) of the rows, unfiltered, its image data a zlib
// stream cut into IDAT chunks of `idatSize` bytes (0: one chunk), the other chunks before it.
inline std::string pngOfStream (int width, int height, int colourType, const std::string& stream,
                                std::size_t idatSize, const std::string& otherChunks = {})
{
    const std::string header = bigEndian32 ((uint32_t) width) + bigEndian32 ((uint32_t) height) + char (8)
                               + char (colourType) + std::string (3, '\0');
    std::string png = std::string ("\x89PNG\r\n\x1a\n", 8) + pngChunk ("IHDR", header) + otherChunks;
    const std::size_t step = idatSize == 0 ? stream.size() : idatSize;
    for (std::size_t at = 0; at < stream.size(); at += step)
        png += pngChunk ("IDAT", stream.substr (at, step));
    return png + pngChunk ("IEND", {});
}

inline std::array<uint8_t, 3> smallPatternPixel (int x, int y)
{
    return { uint8_t (x * 4), uint8_t (y * 4), uint8_t ((x * y) % 256) };
}

// The unfiltered rows of a 64 x 64 RGB pattern.
inline std::string smallPatternRows()
{
    std::string rows;
    for (int y = 0; y < 64; ++y)
    {
        rows.push_back ('\0');
        for (int x = 0; x < 64; ++x)
            for (auto c : smallPatternPixel (x, y))
                rows.push_back ((char) c);
    }
    return rows;
}

// `count` text chunks, each a text of 7.9 MB compressed to about 8 KB: zTXt, or iTXt with its
// compression flag set.
inline std::string textChunks (const std::string& type, int count)
{
    const auto text = zlibOf (std::string (7'900'000, 'a'));
    const auto data = type == "zTXt" ? std::string ("Comment\0\0", 9) + text : std::string ("Comment\0\1\0\0\0", 12) + text;
    const auto chunk = pngChunk (type, data);
    std::string chunks;
    chunks.reserve (chunk.size() * (std::size_t) count);
    for (int i = 0; i < count; ++i)
        chunks += chunk;
    return chunks;
}

// A 64 x 64 picture with such text chunks before its image data.
inline HostilePicture textChunkBomb (const std::string& type, int count)
{
    return { std::to_string (count) + " " + type + " chunks of 7.9 MB text each",
             pngOfStream (64, 64, 2, zlibOf (smallPatternRows()), 0, textChunks (type, count)), 64, 64, smallPatternPixel };
}

// A 64 x 64 picture whose image data, after its rows, inflates to `zeroMegabytes` MiB of zeros,
// in IDAT chunks of `idatSize` bytes (0: one chunk).
inline HostilePicture imageDataBomb (std::size_t zeroMegabytes, std::size_t idatSize)
{
    const auto png = pngOfStream (64, 64, 2, zlibWithZerosAfter (smallPatternRows(), zeroMegabytes, 9), idatSize);
    return { "64 x 64 followed by " + std::to_string (zeroMegabytes / 1024) + " GiB of zeros, "
                 + std::to_string (png.size() >> 20) + " MB" + (idatSize == 0 ? " in one chunk" : ""),
             png, 64, 64, smallPatternPixel };
}

// The largest picture allowed, grey, followed by 1 GiB of zeros in IDAT chunks of 1 MiB.
inline HostilePicture largestPictureThenZeros()
{
    const auto grey = [] (int x, int y) { return uint8_t ((x ^ y) & 0xff); };
    std::string rows;
    rows.reserve (4096 * 4097);
    for (int y = 0; y < 4096; ++y)
    {
        rows.push_back ('\0');
        for (int x = 0; x < 4096; ++x)
            rows.push_back ((char) grey (x, y));
    }
    return { "4096 x 4096 followed by 1 GiB of zeros in 1 MiB chunks",
             pngOfStream (4096, 4096, 0, zlibWithZerosAfter (rows, 1024, 1), 1 << 20), 4096, 4096,
             [grey] (int x, int y) { const auto g = grey (x, y); return std::array<uint8_t, 3> { g, g, g }; } };
}

} // namespace testsupport
