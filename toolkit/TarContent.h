#pragma once
// One ustar archive entry: its 512-byte header and what the parser found in it.

#include <cstdint>

namespace orvik
{
class TarContent
{
public:
    enum Status
    {
        validHeader = 0,
        invalidHeader = 1,
        zeroBlock = 2,
    };

    static constexpr int blockSize = 512;

    TarContent();
    virtual ~TarContent();

    // Parses a 512-byte block; returns and records the status.
    int parseHeader (const unsigned char* block);

    // Fills the fixed fields of a new header with the given name (at most 99 characters).
    void initHeader (const char* name);

    // Stores the size, the current time and the checksum into the header.
    void buildHeader (std::int64_t entrySize);

    // Computes a 512-byte header's checksum and stores it in the header's checksum field.
    static void storeChecksum (unsigned char* block);

    // The name as stored: bytes up to the first zero, at most 100.
    int getNameLength() const { return nameLength; }
    const char* getName() const { return reinterpret_cast<const char*> (header); }

    unsigned char header[blockSize] = {};
    int status = invalidHeader;
    std::int64_t size = 0;
    int baseNameStart = 0;  // just after the last "/" or "\\" of the name
    int extensionStart = 0; // just after the last "."
    int nameLength = 0;
    std::int64_t headerOffset = 0; // where the header lies in the archive, set by the archive
};
} // namespace orvik
