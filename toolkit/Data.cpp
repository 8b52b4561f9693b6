/*
 * Builds size() from seek() and tell(), and every typed read and write from the subclass's read()
 * and write(). Each typed read goes through readBytes, which refuses a closed stream and turns a
 * short read into errShortRead. It then assembles up to eight bytes into a 64-bit value, which
 * readInto narrows to the caller's type.
 */
#include "toolkit/Data.h"

#include "toolkit/ErrorCode.h"

namespace orvik
{
Data::~Data() = default;

int Data::flush() { return errNone; }

int Data::close()
{
    openFlag = false;
    return errNone;
}

bool Data::isOpen() const { return openFlag; }

// Saves the position, seeks to the end to learn the length, then seeks back to where it was.
std::int64_t Data::size()
{
    const std::int64_t remembered = tell();
    seek (0, 2);
    const std::int64_t total = tell();
    seek (remembered, 0);
    return total;
}

// Callers pass 1, 2, 4 or 8, the size of their buffers. Anything less than a full read gives
// errShortRead.
int Data::readBytes (unsigned char* bytes, int count)
{
    if (! openFlag)
        return errNotOpen;
    return read (bytes, count) == count ? errNone : errShortRead;
}

int Data::readBig (std::uint64_t* out, int count)
{
    unsigned char bytes[8];
    const int result = readBytes (bytes, count);
    if (result != errNone)
        return result;
    // The first byte ends up most significant: bytes 12 34 give 0x1234.
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    *out = value;
    return errNone;
}

int Data::readLittle (std::uint64_t* out, int count)
{
    unsigned char bytes[8];
    const int result = readBytes (bytes, count);
    if (result != errNone)
        return result;
    // Assembles from the last byte down, so the first byte is least significant: bytes 12 34 give
    // 0x3412.
    std::uint64_t value = 0;
    for (int i = count; --i >= 0;)
        value = (value << 8) | bytes[i];
    *out = value;
    return errNone;
}

int Data::writeBig (std::uint64_t value, int count)
{
    unsigned char bytes[8];
    // Fills from the end, lowest byte last: 0x1234 with count 2 writes 12 34. Bits above count
    // bytes are dropped.
    for (int i = count; --i >= 0;)
    {
        bytes[i] = (unsigned char) value;
        value >>= 8;
    }
    return write (bytes, count) == count ? errNone : errShortWrite;
}

int Data::writeLittle (std::uint64_t value, int count)
{
    unsigned char bytes[8];
    for (int i = 0; i < count; ++i)
    {
        bytes[i] = (unsigned char) value;
        value >>= 8;
    }
    return write (bytes, count) == count ? errNone : errShortWrite;
}

template <typename T, typename Reader>
static int readInto (T* out, int width, Reader&& reader)
{
    std::uint64_t value = 0;
    const int result = reader (&value, width);
    // On failure, or with a null out, nothing is stored, so a null out just skips the bytes.
    // T(value) keeps the low bits: 0xFFFE read into std::int16_t gives -2.
    if (result == errNone && out != nullptr)
        *out = T (value);
    return result;
}

// Each expansion defines one typed read as readInto with its width and byte-order assembler. The
// one-byte reads use readBig, where byte order makes no difference.
#define ORVIK_TYPED_READ(name, type, width, assembler)                                                                 \
    int Data::name (type* out)                                                                                         \
    {                                                                                                                  \
        return readInto (out, width, [this] (std::uint64_t* v, int n) { return assembler (v, n); });                   \
    }

// A tag is read big-endian, so its first character lands in the top byte.
ORVIK_TYPED_READ (readTag, std::uint32_t, 4, readBig)
ORVIK_TYPED_READ (readBE16, std::int16_t, 2, readBig)
ORVIK_TYPED_READ (readBE16, std::uint16_t, 2, readBig)
ORVIK_TYPED_READ (readBE32, std::int32_t, 4, readBig)
ORVIK_TYPED_READ (readBE32, std::uint32_t, 4, readBig)
ORVIK_TYPED_READ (readBE64, std::int64_t, 8, readBig)
ORVIK_TYPED_READ (readBE64, std::uint64_t, 8, readBig)
ORVIK_TYPED_READ (readLE16, std::int16_t, 2, readLittle)
ORVIK_TYPED_READ (readLE16, std::uint16_t, 2, readLittle)
ORVIK_TYPED_READ (readLE32, std::int32_t, 4, readLittle)
ORVIK_TYPED_READ (readLE32, std::uint32_t, 4, readLittle)
ORVIK_TYPED_READ (readLE64, std::int64_t, 8, readLittle)
ORVIK_TYPED_READ (readLE64, std::uint64_t, 8, readLittle)
ORVIK_TYPED_READ (read8, std::int8_t, 1, readBig)
ORVIK_TYPED_READ (read8, std::uint8_t, 1, readBig)
#undef ORVIK_TYPED_READ

int Data::writeTag (const char tag[4]) { return write (tag, 4) == 4 ? errNone : errShortWrite; }

// Signed values are cast to the unsigned type of the same width first, so their two's-complement
// bits are what gets written.
int Data::writeBE16 (std::int16_t value) { return writeBig (std::uint16_t (value), 2); }
int Data::writeBE16 (std::uint16_t value) { return writeBig (value, 2); }
int Data::writeBE32 (std::int32_t value) { return writeBig (std::uint32_t (value), 4); }
int Data::writeBE32 (std::uint32_t value) { return writeBig (value, 4); }
int Data::writeBE64 (std::int64_t value) { return writeBig (std::uint64_t (value), 8); }
int Data::writeBE64 (std::uint64_t value) { return writeBig (value, 8); }
int Data::writeLE16 (std::int16_t value) { return writeLittle (std::uint16_t (value), 2); }
int Data::writeLE16 (std::uint16_t value) { return writeLittle (value, 2); }
int Data::writeLE32 (std::int32_t value) { return writeLittle (std::uint32_t (value), 4); }
int Data::writeLE32 (std::uint32_t value) { return writeLittle (value, 4); }
int Data::writeLE64 (std::int64_t value) { return writeLittle (std::uint64_t (value), 8); }
int Data::writeLE64 (std::uint64_t value) { return writeLittle (value, 8); }
int Data::write8 (std::int8_t value) { return writeLittle (std::uint8_t (value), 1); }
int Data::write8 (std::uint8_t value) { return writeLittle (value, 1); }
} // namespace orvik
