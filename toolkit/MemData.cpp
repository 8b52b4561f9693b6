/*
 * Implements a seekable byte stream over one memory block. length counts the bytes held, capacity
 * the block's size, and position the next byte to read or write. An owned block comes from malloc
 * and is freed here; it grows on a write to exactly the end written. A borrowed block keeps its
 * size, writes are cut at its end, and reserve refuses it. setBuffer swaps the block and rewinds.
 */
#include "toolkit/MemData.h"

#include "toolkit/ErrorCode.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace orvik
{
MemData::MemData() { openFlag = true; }

MemData::MemData (void* block, std::int64_t blockLength, bool ownsBlock)
    : buffer (static_cast<unsigned char*> (block))
    , capacity (block != nullptr && blockLength > 0 ? blockLength : 0)
    , length (capacity)
    , owned (ownsBlock || block == nullptr)
{
    openFlag = true;
}

MemData::~MemData()
{
    if (owned)
        std::free (buffer);
}

int MemData::seek (std::int64_t offset, int whence)
{
    std::int64_t base = 0;
    if (whence == 1)
        base = position;
    else if (whence == 2)
        base = length;

    // The sum is checked before it is formed; a negative offset cannot overflow from a base of
    // zero or more.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
        return errSeek;
    const std::int64_t target = base + offset;
    // Seeking past length is refused, so no gap of unwritten bytes can arise.
    if (target < 0 || target > length)
        return errSeek;
    position = target;
    return errNone;
}

std::int64_t MemData::read (void* destination, std::int64_t count)
{
    if (count <= 0 || buffer == nullptr)
        return 0;
    // Seek and write keep position within length; with length 10, position 7 and count 5, three
    // bytes are read.
    if (count > length - position)
        count = length - position;
    std::memcpy (destination, buffer + position, size_t (count));
    position += count;
    return count;
}

std::int64_t MemData::write (const void* source, std::int64_t count)
{
    if (count <= 0 || count > std::numeric_limits<std::int64_t>::max() - position)
        return 0;

    const std::int64_t end = position + count;
    // With capacity 8, position 6 and count 4, end is 10: a block of exactly 10 bytes is
    // allocated, with no spare room, so the next write past the end copies again.
    if ((owned || buffer == nullptr) && end >= length && end > capacity)
    {
        auto* grown = static_cast<unsigned char*> (std::malloc (size_t (end)));
        // A failed allocation keeps what the stream already holds.
        if (grown == nullptr)
            return 0;
        if (length > 0)
            std::memcpy (grown, buffer, size_t (length));
        if (owned)
            std::free (buffer);
        buffer = grown;
        capacity = end;
        owned = true;
    }

    if (capacity == 0)
        return 0;
    // A borrowed block never grows: write the part that fits.
    if (count > capacity - position)
        count = capacity - position;
    if (count <= 0)
        return 0;

    std::memcpy (buffer + position, source, size_t (count));
    position += count;
    if (length < position)
        length = position;
    return count;
}

std::int64_t MemData::tell() { return position; }

int MemData::flush() { return errNone; }

int MemData::close()
{
    openFlag = false;
    return errNone;
}

int MemData::setBuffer (void* block, bool ownsBlock, std::int64_t blockLength)
{
    // The free is skipped when the current block is handed back, so passing it again does not
    // release it.
    if (owned && block != buffer)
        std::free (buffer);
    buffer = static_cast<unsigned char*> (block);
    capacity = length = (block != nullptr && blockLength > 0 ? blockLength : 0);
    owned = ownsBlock || block == nullptr;
    position = 0;
    openFlag = true;
    return errNone;
}

int MemData::reserve (std::int64_t requested, bool exact)
{
    if (buffer != nullptr && ! owned)
        return errState;
    if (requested < 0)
        return errBadArgument;
    // A non-exact request below length is refused so no data is cut; an exact one may shrink,
    // keeping only the first requested bytes.
    if (requested < length && ! exact)
        return errState;
    // A non-exact request only ever grows the block.
    if (! exact && capacity >= requested)
        return errNone;

    unsigned char* replacement = nullptr;
    if (requested > 0)
    {
        replacement = static_cast<unsigned char*> (std::malloc (size_t (requested)));
        if (replacement == nullptr)
            return errNoMemory;
    }

    const std::int64_t kept = length < requested ? length : requested;
    if (kept > 0)
        std::memcpy (replacement, buffer, size_t (kept));
    // After the first check, buffer is either owned or null here.
    std::free (buffer);
    buffer = replacement;
    capacity = requested;
    length = kept;
    owned = true;
    // This keeps position within the shortened length.
    if (position > length)
        position = length;
    return errNone;
}
} // namespace orvik
