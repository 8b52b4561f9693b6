/*
 * Reads and writes a ustar header's fields by byte offset, numbers as octal text. parseHeader()
 * checks the magic and checksum before taking the size and the name's last separator and dot, and
 * keeps a copy of a valid block only. A new header is filled in two steps: initHeader() sets the
 * fixed fields, and buildHeader() adds the size, time and checksum once the data is written.
 */
#include "toolkit/TarContent.h"

#include "toolkit/Tar.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace orvik
{
namespace
{
constexpr int nameOffset = 0;
constexpr int modeOffset = 100, uidOffset = 108, gidOffset = 116;
constexpr int sizeOffset = 124, sizeLength = 12;
constexpr int mtimeOffset = 136;
constexpr int checksumOffset = 148, checksumLength = 8;
constexpr int typeOffset = 156;
constexpr int magicOffset = 257, versionOffset = 263;
constexpr int ownerOffset = 265, groupOffset = 297;
constexpr int majorOffset = 329, minorOffset = 337;

// Leading spaces, then octal digits up to another character or the field's end. Fields are at
// most 12 digits, so the value always fits in 64 bits.
std::int64_t readOctal (const unsigned char* field, int length)
{
    int i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    std::int64_t value = 0;
    // For example "  0001274 " reads as 700; the space ends the digits.
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value * 8 + (field[i] - '0');
    return value;
}

void writeOctal (unsigned char* field, int digits, std::uint64_t value)
{
    // Writes exactly that many characters, lowest digit last, dropping higher bits: 700 in 11
    // digits is 00000001274.
    for (int i = digits; --i >= 0;)
    {
        field[i] = (unsigned char) ('0' + (value & 7));
        value >>= 3;
    }
}

void putText (unsigned char* header, int offset, const char* text)
{
    // No terminating zero is copied; initHeader() zeroes the header before using this.
    std::memcpy (header + offset, text, std::strlen (text));
}
} // namespace

TarContent::TarContent() = default;
TarContent::~TarContent() = default;

int TarContent::parseHeader (const unsigned char* block)
{
    size = 0;
    baseNameStart = extensionStart = nameLength = 0;

    if (std::memcmp (block + magicOffset, "ustar", 5) != 0)
    {
        // A block without the magic is either all zeros, the archive's end marker, or invalid.
        bool allZero = true;
        for (int i = 0; i < blockSize && allZero; ++i)
            allZero = block[i] == 0;
        status = allZero ? zeroBlock : invalidHeader;
        return status;
    }

    if (readOctal (block + checksumOffset, checksumLength) != std::int64_t (Tar::headerChecksum (block)))
    {
        status = invalidHeader;
        return status;
    }

    size = readOctal (block + sizeOffset, sizeLength);
    int length = 0;
    while (length < 100 && block[nameOffset + length] != 0)
    {
        const unsigned char c = block[nameOffset + length];
        ++length;
        // "dir/a.wav" gives baseNameStart 4, extensionStart 6 and nameLength 9.
        if (c == '.')
            extensionStart = length;
        else if (c == '/' || c == '\\')
            baseNameStart = length;
    }
    nameLength = length;
    std::memcpy (header, block, blockSize);
    status = validHeader;
    return status;
}

void TarContent::initHeader (const char* name)
{
    std::memset (header, 0, sizeof (header));
    const size_t length = std::strlen (name);
    std::memcpy (header + nameOffset, name, length < 99 ? length : 99);
    putText (header, modeOffset, "000777 ");
    putText (header, uidOffset, "000200 ");
    putText (header, gidOffset, "000200 ");
    header[typeOffset] = '0';
    putText (header, magicOffset, "ustar");
    putText (header, versionOffset, "00");
    putText (header, ownerOffset, "archiver");
    putText (header, groupOffset, "archiver");
    putText (header, majorOffset, "000000 ");
    putText (header, minorOffset, "000000 ");

    // parseHeader() copies its block into header, so it is given a separate copy rather than
    // header itself.
    unsigned char copy[blockSize];
    std::memcpy (copy, header, blockSize);
    parseHeader (copy);
}

void TarContent::buildHeader (std::int64_t entrySize)
{
    writeOctal (header + sizeOffset, 11, std::uint64_t (entrySize));
    header[sizeOffset + 11] = ' ';
    // The time is masked to 33 bits, the most that 11 octal digits hold.
    writeOctal (header + mtimeOffset, 11, std::uint64_t (std::time (nullptr)) & 0x1ffffffffull);
    header[mtimeOffset + 11] = ' ';
    storeChecksum (header);
    size = entrySize;
}

void TarContent::storeChecksum (unsigned char* block)
{
    // Six digits always suffice: a header sums to at most 512 * 255 = 130560, below 8^6 = 262144.
    // A zero and a space then fill the 8-byte field.
    writeOctal (block + checksumOffset, 6, Tar::headerChecksum (block));
    block[checksumOffset + 6] = 0;
    block[checksumOffset + 7] = ' ';
}
} // namespace orvik
