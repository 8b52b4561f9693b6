/*
 * An abstract byte stream. A subclass supplies seek, read, write and tell, and sets openFlag when
 * it opens. The base builds size() and every typed read and write on those four.
 */
#pragma once
// A small byte stream: seek, read, write, and typed big/little-endian access on top.

#include <cstdint>

namespace orvik
{
class Data
{
public:
    Data() = default;
    Data (const Data&) = delete;
    Data& operator= (const Data&) = delete;
    virtual ~Data();

    // whence: 0 from the start, 1 from the current position, 2 from the end.
    virtual int seek (std::int64_t offset, int whence) = 0;
    // Returns the number of bytes actually moved; the typed calls treat anything less than count
    // as a short read or write.
    virtual std::int64_t read (void* destination, std::int64_t count) = 0;
    virtual std::int64_t write (const void* source, std::int64_t count) = 0;
    virtual std::int64_t tell() = 0;
    // By default flush does nothing and succeeds, and close only clears openFlag.
    virtual int flush();
    virtual int close();
    virtual bool isOpen() const;
    // Found by seeking to the end and back, so the position moves while it runs.
    virtual std::int64_t size();

    // Typed reads take a null result pointer to skip the bytes.
    virtual int readTag (std::uint32_t* out);
    virtual int readBE16 (std::int16_t* out);
    virtual int readBE16 (std::uint16_t* out);
    virtual int readBE32 (std::int32_t* out);
    virtual int readBE32 (std::uint32_t* out);
    virtual int readBE64 (std::int64_t* out);
    virtual int readBE64 (std::uint64_t* out);
    virtual int readLE16 (std::int16_t* out);
    virtual int readLE16 (std::uint16_t* out);
    virtual int readLE32 (std::int32_t* out);
    virtual int readLE32 (std::uint32_t* out);
    virtual int readLE64 (std::int64_t* out);
    virtual int readLE64 (std::uint64_t* out);
    virtual int read8 (std::int8_t* out);
    virtual int read8 (std::uint8_t* out);

    virtual int writeTag (const char tag[4]);
    virtual int writeBE16 (std::int16_t value);
    virtual int writeBE16 (std::uint16_t value);
    virtual int writeBE32 (std::int32_t value);
    virtual int writeBE32 (std::uint32_t value);
    virtual int writeBE64 (std::int64_t value);
    virtual int writeBE64 (std::uint64_t value);
    virtual int writeLE16 (std::int16_t value);
    virtual int writeLE16 (std::uint16_t value);
    virtual int writeLE32 (std::int32_t value);
    virtual int writeLE32 (std::uint32_t value);
    virtual int writeLE64 (std::int64_t value);
    virtual int writeLE64 (std::uint64_t value);
    virtual int write8 (std::int8_t value);
    virtual int write8 (std::uint8_t value);

protected:
    // Starts false and is cleared by close(). While it is false every typed read returns
    // errNotOpen; writes do not consult it.
    bool openFlag = false;

private:
    // count is at most 8, the size of the byte buffers the implementations use.
    int readBytes (unsigned char* bytes, int count);
    int readBig (std::uint64_t* out, int count);
    int readLittle (std::uint64_t* out, int count);
    int writeBig (std::uint64_t value, int count);
    int writeLittle (std::uint64_t value, int count);
};
} // namespace orvik
