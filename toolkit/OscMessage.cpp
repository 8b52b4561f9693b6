/*
 * Checks a whole OSC message before its address is handed out. The address text comes first, then
 * an optional type-tag text; each argument the tags announce must lie inside the datagram, and
 * together they must end exactly at its end. readPaddedText finds a NUL-terminated text and its
 * padding, and skipArgument moves an offset past one argument per tag. Both answer false instead
 * of reading past size.
 */
#include "toolkit/OscMessage.h"

#include "toolkit/Utf8.h"

#include <cstdint>
#include <cstring>

namespace orvik
{
namespace
{
// The padded text starting at offset: its end (past the padding) and its length, or false when
// it is not terminated inside the datagram or its padding is not all NULs.
bool readPaddedText (const unsigned char* bytes, std::size_t size, std::size_t offset, std::size_t& end,
                     std::size_t& length)
{
    if (offset >= size)
        return false;
    const void* nul = std::memchr (bytes + offset, 0, size - offset);
    if (nul == nullptr)
        return false;
    length = std::size_t (static_cast<const unsigned char*> (nul) - (bytes + offset));
    // Text plus its NUL is rounded up to four: "/ping" (length 5) ends at 8, length 3 at 4, length
    // 4 at 8, so at least one NUL always follows.
    end = offset + (length + 4) / 4 * 4;
    if (end > size)
        return false;
    for (std::size_t k = offset + length; k < end; ++k)
        if (bytes[k] != 0)
            return false;
    return true;
}

// Bytes an argument of this tag takes at offset; false for an unknown tag or one that does not fit.
bool skipArgument (char tag, const unsigned char* bytes, std::size_t size, std::size_t& offset)
{
    std::size_t fixed = 0;
    switch (tag)
    {
        case 'i':
        case 'f':
        case 'c':
        case 'r':
        case 'm': fixed = 4; break;
        case 'h':
        case 't':
        case 'd': fixed = 8; break;
        case 'T':
        case 'F':
        case 'N':
        case 'I':
        case '[':
        case ']': return true;
        case 's':
        case 'S':
        {
            std::size_t end = 0, length = 0;
            if (! readPaddedText (bytes, size, offset, end, length))
                return false;
            offset = end;
            return true;
        }
        case 'b':
        {
            // Callers keep offset at or below size, so this subtraction cannot wrap.
            if (size - offset < 4)
                return false;
            const std::uint32_t count = (std::uint32_t (bytes[offset]) << 24)
                                        | (std::uint32_t (bytes[offset + 1]) << 16)
                                        | (std::uint32_t (bytes[offset + 2]) << 8) | std::uint32_t (bytes[offset + 3]);
            offset += 4;
            // A count beyond the datagram also rules out a negative one.
            if (count > size - offset)
                return false;
            // Blob data is padded to four as well: a count of 5 takes 8 bytes.
            const std::size_t padded = (std::size_t (count) + 3) / 4 * 4;
            if (padded > size - offset)
                return false;
            for (std::size_t k = offset + count; k < offset + padded; ++k)
                if (bytes[k] != 0)
                    return false;
            offset += padded;
            return true;
        }
        default: return false;
    }
    // Fixed-size arguments only need room: a 'd' needs 8 bytes left.
    if (size - offset < fixed)
        return false;
    offset += fixed;
    return true;
}
} // namespace

bool readOscMessageAddress (const void* data, std::size_t size, std::string_view& address)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    // Each size check comes before the first byte is read; a datagram that is no multiple of four
    // cannot be well padded.
    if (bytes == nullptr || size < 4 || size % 4 != 0 || size > maximumOscDatagram || bytes[0] != '/')
        return false;

    std::size_t offset = 0, length = 0;
    // offset now points past the address and its padding.
    if (! readPaddedText (bytes, size, 0, offset, length))
        return false;
    const std::string_view text (reinterpret_cast<const char*> (bytes), length);
    if (! isValidUtf8 (text))
        return false;

    // A message without type tags carries no arguments.
    if (offset < size)
    {
        std::size_t tagsEnd = 0, tagsLength = 0;
        // The tag text must start with ','; a datagram that ends right after the address has no
        // tags and no arguments.
        if (bytes[offset] != ',' || ! readPaddedText (bytes, size, offset, tagsEnd, tagsLength))
            return false;
        // The tags run from after the comma up to, but not including, the NUL.
        const std::size_t firstTag = offset + 1, lastTag = offset + tagsLength;
        offset = tagsEnd;

        int openArrays = 0;
        for (std::size_t k = firstTag; k < lastTag; ++k)
        {
            const char tag = char (bytes[k]);
            if (tag == '[')
                ++openArrays;
            else if (tag == ']' && --openArrays < 0)
                return false;
            if (! skipArgument (tag, bytes, size, offset))
                return false;
        }
        // offset != size rejects trailing bytes that no tag accounts for.
        if (openArrays != 0 || offset != size)
            return false;
    }

    // The view points into data and is valid only while data lives.
    address = text;
    return true;
}
} // namespace orvik
