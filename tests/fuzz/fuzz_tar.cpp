// The ustar reader over arbitrary bytes: index, then read every entry in full and in pieces.

#include "tests/fuzz/TarMutator.h"

#include "toolkit/MemData.h"
#include "toolkit/Tar.h"

#include <cstdlib>
#include <vector>

PARLUNE_TAR_MUTATOR

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvik::MemData stream (const_cast<uint8_t*> (data), std::int64_t (size), false);
    orvik::Tar tar (&stream, false);
    if (tar.open() != 0)
        return 0;

    std::vector<unsigned char> buffer;
    std::int64_t end = 0;
    for (int i = 0; i < tar.getEntryCount(); ++i)
    {
        const orvik::TarContent& entry = tar.getEntry (i);
        if (entry.size < 0 || entry.size > orvik::Tar::maxEntrySize || entry.nameLength > 100
            || entry.baseNameStart > entry.nameLength || entry.extensionStart > entry.nameLength)
            std::abort();
        end += 512 + (entry.size + 511) / 512 * 512;

        if (tar.seekEntry (i) != 0)
            std::abort();
        buffer.resize (size_t (entry.size) + 1);
        // In two pieces, the second asking for more than is left.
        const std::int64_t half = entry.size / 2;
        if (tar.read (buffer.data(), half) != 0 || tar.read (buffer.data() + half, entry.size) != 0)
            std::abort();
        if (tar.bytesLeft() != 0 || tar.finishEntry() != 0)
            std::abort();
    }
    // Every accepted archive is exactly its entries and the two zero blocks.
    if (tar.getEntryCount() > 0 && end + 1024 != std::int64_t (size))
        std::abort();
    return 0;
}
