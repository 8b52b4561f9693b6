#pragma once
// A libFuzzer mutator for ustar input: after the usual byte mutation it keeps the length a
// multiple of 512 (most of the time) and recomputes the checksum of every header along the
// chain, so mutated inputs get past the checksum and reach the code behind it.

#include "toolkit/TarContent.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace fuzzsupport
{
inline void fixChecksums (uint8_t* data, size_t size)
{
    orvik::TarContent entry;
    size_t offset = 0;
    while (offset + orvik::TarContent::blockSize <= size)
    {
        uint8_t* header = data + offset;
        if (std::memcmp (header + 257, "ustar", 5) != 0)
            break;
        orvik::TarContent::storeChecksum (header);
        // Read back as the archive reads it, for the entry's size.
        if (entry.parseHeader (header) != orvik::TarContent::validHeader || entry.size < 0
            || entry.size > std::int64_t (size))
            break;
        offset += orvik::TarContent::blockSize + size_t ((entry.size + 511) / 512 * 512);
    }
}

inline size_t mutateTar (uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    size = LLVMFuzzerMutate (data, size, maxSize);
    if ((seed & 7) != 0 && size > 512)
        size -= size % 512;
    fixChecksums (data, size);
    return size;
}
} // namespace fuzzsupport

#define PARLUNE_TAR_MUTATOR                                                                                            \
    extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned seed)              \
    {                                                                                                                  \
        return fuzzsupport::mutateTar (data, size, maxSize, seed);                                                     \
    }
