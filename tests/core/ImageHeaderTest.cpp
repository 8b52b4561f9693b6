// The size a preview image announces, read before anything decodes it.
#include "package/ImageHeader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds the start of a PNG: the fixed 16 bytes up to the chunk type, then width and height as
// four bytes each, most significant first, then five bytes that close the header chunk.
std::string png (unsigned width, unsigned height)
{
    std::string out ("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (unsigned value : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back (char ((value >> shift) & 0xff));
    return out + std::string ("\x08\x02\0\0\0", 5);
}

// Builds a JPEG segment: 0xff, the marker, then a two-byte big-endian length that counts its own
// two bytes plus the body.
std::string segment (int marker, const std::string& body)
{
    const auto length = body.size() + 2;
    return std::string { '\xff', char (marker), char (length >> 8), char (length & 0xff) } + body;
}

// Builds a frame body: precision 8, height and width as two big-endian bytes each, and one
// component.
std::string frame (int width, int height)
{
    return std::string {
        8, char (height >> 8), char (height & 0xff), char (width >> 8), char (width & 0xff), 1, 1, 0x11, 0
    };
}

const std::string soi ("\xff\xd8", 2);

TEST (ImageHeader, ReadsTheAnnouncedSizeOfEachFormat)
{
    // A width and height of 0, 0 mean the reader must report no size. That covers a PNG width of
    // 0x80000000, which exceeds int, data that runs out, a scan before any frame, and formats
    // other than PNG and JPEG.
    const struct
    {
        const char* what;
        std::string bytes;
        int width, height; // 0, 0: no size found
    } cases[] = {
        { "PNG", png (256, 128), 256, 128 },
        { "PNG of 20000 x 20000", png (20000, 20000), 20000, 20000 },
        { "PNG beyond int", png (0x80000000u, 1), 0, 0 },
        { "PNG cut in its header", png (256, 128).substr (0, 22), 0, 0 },
        { "PNG without IHDR first", std::string ("\x89PNG\r\n\x1a\n\0\0\0\x0dIDAT", 16) + std::string (8, '\1'), 0, 0 },
        { "JPEG baseline after APP0", soi + segment (0xe0, "JFIF\0\1\1") + segment (0xc0, frame (640, 480)), 640, 480 },
        { "JPEG progressive after fill bytes", soi + "\xff\xff" + segment (0xc2, frame (4097, 2)), 4097, 2 },
        { "JPEG tables before the frame",
          soi + segment (0xdb, std::string (65, '\1')) + segment (0xc4, "x") + segment (0xc1, frame (8, 9)), 8, 9 },
        { "JPEG scan before any frame", soi + segment (0xda, "\1\1\0\0\x3f\0") + segment (0xc0, frame (8, 8)), 0, 0 },
        { "JPEG segment longer than the file", soi + std::string ("\xff\xe1\xff\xff", 4) + "abc", 0, 0 },
        { "JPEG frame cut short", soi + segment (0xc0, frame (8, 8)).substr (0, 8), 0, 0 },
        { "JPEG garbage between segments", soi + "xx" + segment (0xc0, frame (8, 8)), 0, 0 },
        { "GIF, whose decoder is not trusted", std::string ("GIF89a\x01\0\x01\0", 10), 0, 0 },
        { "BMP", "BM" + std::string (60, '\0'), 0, 0 },
        { "empty", "", 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The copy holds exactly the bytes of the case, so any read past the end falls outside the
        // allocation.
        const std::string exact (c.bytes); // a heap block of exactly its size
        int width = 0, height = 0;
        const bool found = readImageHeaderSize (exact.data(), exact.size(), width, height);
        // found must match whether a size is expected. Width and height are compared only when a
        // size was found.
        EXPECT_EQ (found, c.width > 0);
        if (found)
        {
            EXPECT_EQ (width, c.width);
            EXPECT_EQ (height, c.height);
        }
    }
}
} // namespace
