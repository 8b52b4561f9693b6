#pragma once
// Indexes, reads and writes strict ustar archives through a Data stream.
//
// Accepted layout: per entry a header block and its data padded to 512 bytes, then exactly two
// zero blocks and nothing else. Every finished entry written leaves such an archive behind.

#include "toolkit/Data.h"
#include "toolkit/TarContent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvik
{
class Tar
{
public:
    // Limits on what an archive may hold; beyond them it is a format error.
    static constexpr std::int64_t maxEntrySize = std::int64_t (256) << 20;
    static constexpr int maxEntries = 4096;
    static constexpr std::int64_t maxArchiveSize = std::int64_t (0x7fffffff);

    Tar (Data* stream, bool ownsStream);
    Tar (const Tar&) = delete;
    Tar& operator= (const Tar&) = delete;
    virtual ~Tar();

    int open();
    // Reads the entry's header again first: a header that differs from the indexed one (the
    // archive changed since it was indexed) answers a format error.
    int seekEntry (int index);
    int checkHeader (int index);
    int read (void* destination, std::int64_t count);
    int beginEntry (const char* name);
    int write (const void* source, std::int64_t count);
    int finishEntry();
    int close();

    static unsigned headerChecksum (const unsigned char* block);

    int getEntryCount() const { return int (entries.size()); }
    const TarContent& getEntry (int index) const { return *entries[size_t (index)]; }
    bool isEntryOpen() const { return entryOpen; }

    // Bytes of the open entry not yet read (or written past).
    std::int64_t bytesLeft() const { return entrySize + dataStart - position; }
    int getEntryIndex() const { return entryIndex; }

private:
    std::int64_t headerOffsetOf (int index) const;

    std::vector<std::unique_ptr<TarContent>> entries;
    Data* stream = nullptr;
    bool ownsStream = false;
    bool entryOpen = false;
    bool writing = false;
    std::int64_t dataStart = 0;
    std::int64_t position = 0;
    std::int64_t entrySize = 0;
    int entryIndex = -1;
};
} // namespace orvik
