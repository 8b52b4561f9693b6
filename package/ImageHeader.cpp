#include "package/ImageHeader.h"

#include <cstring>

namespace
{
unsigned bigEndian16 (const unsigned char* p) { return (unsigned (p[0]) << 8) | p[1]; }

unsigned long bigEndian32 (const unsigned char* p)
{
    return (unsigned long) (bigEndian16 (p)) << 16 | bigEndian16 (p + 2);
}

bool png (const unsigned char* bytes, std::size_t size, int& width, int& height)
{
    // Signature, then the IHDR chunk, which a PNG must begin with: length 13, width, height.
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (size < 24 || std::memcmp (bytes, signature, 8) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return false;
    const auto w = bigEndian32 (bytes + 16), h = bigEndian32 (bytes + 20);
    if (w > 0x7fffffffUL || h > 0x7fffffffUL)
        return false;
    width = int (w);
    height = int (h);
    return true;
}

bool jpeg (const unsigned char* bytes, std::size_t size, int& width, int& height)
{
    if (size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return false;

    // Segments up to the first frame header (any SOFn); the scan data comes after it.
    std::size_t at = 2;
    while (at + 4 <= size)
    {
        if (bytes[at] != 0xff)
            return false;
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xff)
        {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
        {
            at += 2; // markers without a segment
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return false; // end of image or start of scan before any frame header

        const std::size_t length = bigEndian16 (bytes + at + 2);
        if (length < 2 || length > size - at - 2)
            return false;

        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame)
        {
            if (length < 7)
                return false;
            height = int (bigEndian16 (bytes + at + 5));
            width = int (bigEndian16 (bytes + at + 7));
            return true;
        }
        at += 2 + length;
    }
    return false;
}
} // namespace

bool readImageHeaderSize (const void* data, std::size_t size, int& width, int& height)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return bytes != nullptr && (png (bytes, size, width, height) || jpeg (bytes, size, width, height));
}
