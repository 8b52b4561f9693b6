#pragma once
// A libFuzzer mutator for ustar input: after the usual byte mutation it keeps the length a
// multiple of 512 (most of the time) and recomputes the checksum of every header along the
// chain, so mutated inputs get past the checksum and reach the code behind it.

#include "toolkit/Tar.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace fuzzsupport
{
inline std::int64_t octalField (const uint8_t* field, int length)
{
    int i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    std::int64_t value = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value * 8 + (field[i] - '0');
    return value;
}

inline void fixChecksums (uint8_t* data, size_t size)
{
    size_t offset = 0;
    while (offset + 512 <= size)
    {
        uint8_t* header = data + offset;
        if (std::memcmp (header + 257, "ustar", 5) != 0)
            break;
        char field[8];
        std::snprintf (field, sizeof (field), "%06o", orvik::Tar::headerChecksum (header) & 0777777u);
        std::memcpy (header + 148, field, 7);
        header[155] = ' ';
        const std::int64_t entrySize = octalField (header + 124, 12);
        if (entrySize < 0 || entrySize > std::int64_t (size))
            break;
        offset += 512 + size_t ((entrySize + 511) / 512 * 512);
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

#define PARLUNE_TAR_MUTATOR                                                                              \
    extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned seed) \
    {                                                                                                    \
        return fuzzsupport::mutateTar (data, size, maxSize, seed);                                       \
    }
