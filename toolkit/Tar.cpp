/*
 * Keeps one parsed header per entry beside the stream; open() indexes an archive by walking header
 * blocks and skipping padded data. One entry at a time is open, tracked by dataStart, position and
 * entrySize. Writing appends after the last indexed entry: beginEntry() places a provisional
 * header, write() streams data, finishEntry() rewrites the header, pads and ends the archive with
 * two zero blocks. After close() or a failed open(), open(), reading, writing and another close()
 * answer errState.
 */
#include "toolkit/Tar.h"

#include "toolkit/ErrorCode.h"

#include <cstring>
#include <new>

namespace orvik
{
namespace
{
constexpr std::int64_t block = TarContent::blockSize;

// Rounds up to whole blocks: 700 becomes 1024, while 1024 and 0 stay as they are.
std::int64_t paddedSize (std::int64_t size) { return (size + block - 1) / block * block; }
} // namespace

Tar::Tar (Data* dataStream, bool owns)
    : stream (dataStream)
    , ownsStream (owns)
{
}

Tar::~Tar() { close(); }

unsigned Tar::headerChecksum (const unsigned char* header)
{
    unsigned sum = 0;
    for (int i = 0; i < TarContent::blockSize; ++i)
        sum += (i >= 148 && i < 156) ? unsigned (' ') : header[i];
    return sum;
}

std::int64_t Tar::headerOffsetOf (int index) const
{
    if (index < int (entries.size()))
        return entries[size_t (index)]->headerOffset;
    // An index past the entries names where the next header goes: after the last entry's header
    // and padded data, or 0 in an empty archive.
    if (entries.empty())
        return 0;
    const TarContent& last = *entries.back();
    return last.headerOffset + block + paddedSize (last.size);
}

int Tar::open()
{
    if (stream == nullptr)
        return errState;

    entries.clear();
    entryOpen = false;

    const int result = [this]() -> int
    {
        unsigned char buffer[TarContent::blockSize];

        if (stream->seek (0, 2) != errNone)
            return errSeek;
        const std::int64_t archiveSize = stream->tell();
        if (archiveSize < 0)
            return errSeek;
        // Only whole 512-byte blocks up to the size limit are accepted.
        if (archiveSize % block != 0 || archiveSize > maxArchiveSize)
            return errFormat;
        if (stream->seek (0, 0) != errNone)
            return errSeek;
        if (archiveSize == 0)
            return errNone;

        std::int64_t left = archiveSize;
        for (;;)
        {
            if (stream->read (buffer, block) != block)
                return errShortRead;

            std::unique_ptr<TarContent> entry (new (std::nothrow) TarContent());
            if (entry == nullptr)
                return errNoMemory;

            switch (entry->parseHeader (buffer))
            {
                case TarContent::validHeader:
                {
                    if (entry->size > maxEntrySize || int (entries.size()) >= maxEntries)
                        return errFormat;
                    const std::int64_t padded = paddedSize (entry->size);
                    // The header and padded data must fit in what is left of the archive.
                    if (left < block + padded)
                        return errFormat;
                    if (padded > 0 && stream->seek (padded, 1) != errNone)
                        return errSeek;
                    // left still counts the header just read, so this is that header's offset.
                    entry->headerOffset = archiveSize - left;
                    entries.push_back (std::move (entry));
                    left -= padded + block;
                    // An entry ending exactly at the archive's end leaves no room for the two zero
                    // blocks.
                    if (left == 0)
                        return errFormat;
                    break;
                }

                case TarContent::zeroBlock:
                {
                    // The first zero block must start exactly two blocks before the end: a
                    // one-entry archive of 700 bytes is 512 + 1024 + 1024 = 2560 bytes, and left
                    // is 1024 here.
                    if (left != 2 * block)
                        return errFormat;
                    if (stream->read (buffer, block) != block)
                        return errShortRead;
                    for (unsigned char b : buffer)
                        if (b != 0)
                            return errFormat;
                    return errNone;
                }

                default: return errFormat;
            }
        }
    }();

    // Closing on failure clears a partial index and deletes an owned stream.
    if (result != errNone)
        close();
    return result;
}

int Tar::checkHeader (int index)
{
    if (stream == nullptr || entryOpen)
        return errState;
    if (index < 0 || index >= int (entries.size()))
        return errBadArgument;

    unsigned char stored[TarContent::blockSize];
    if (stream->seek (headerOffsetOf (index), 0) != errNone)
        return errSeek;
    if (stream->read (stored, block) != block)
        return errShortRead;
    // A match leaves the stream just past the header, at the entry's data.
    return std::memcmp (stored, entries[size_t (index)]->header, size_t (block)) == 0 ? errNone : errFormat;
}

int Tar::seekEntry (int index)
{
    if (const int checked = checkHeader (index); checked != errNone)
        return checked;

    // The check leaves the stream at the entry's data.
    const std::int64_t start = headerOffsetOf (index) + block;

    dataStart = position = start;
    entryIndex = index;
    entrySize = entries[size_t (index)]->size;
    entryOpen = true;
    return errNone;
}

int Tar::read (void* destination, std::int64_t count)
{
    if (stream == nullptr || ! entryOpen)
        return errState;
    if (count < 0)
        return errBadArgument;

    const std::int64_t left = bytesLeft();
    // Reads stop at the entry's end, so a request past it reads the rest and still answers
    // errNone.
    const std::int64_t wanted = count < left ? count : left;
    if (wanted <= 0)
        return errNone;

    const std::int64_t got = stream->read (destination, wanted);
    if (got > 0)
        position += got;
    return got == wanted ? errNone : errShortRead;
}

int Tar::beginEntry (const char* name)
{
    if (stream == nullptr || entryOpen)
        return errState;
    // Names over 99 bytes are refused rather than cut, keeping a zero at the end of the 100-byte
    // name field.
    if (name == nullptr || std::strlen (name) > 99 || int (entries.size()) >= maxEntries)
        return errBadArgument;

    std::unique_ptr<TarContent> entry (new (std::nothrow) TarContent());
    if (entry == nullptr)
        return errNoMemory;
    entry->initHeader (name);

    const std::int64_t headerPosition = headerOffsetOf (int (entries.size()));
    entry->headerOffset = headerPosition;
    // The new header goes where the next entry belongs, which in an indexed archive is over the
    // first zero block of its end.
    if (stream->seek (headerPosition, 0) != errNone)
        return errSeek;
    if (stream->write (entry->header, block) != block)
        return errShortWrite;

    entries.push_back (std::move (entry));
    dataStart = position = headerPosition + block;
    entrySize = 0;
    entryIndex = int (entries.size()) - 1;
    entryOpen = true;
    writing = true;
    return errNone;
}

int Tar::write (const void* source, std::int64_t count)
{
    if (stream == nullptr || ! writing || ! entryOpen)
        return errState;
    if (count < 0)
        return errBadArgument;
    // The reader refuses larger entries, so the writer never makes one.
    if (count > maxEntrySize - (position - dataStart))
        return errShortWrite;

    const std::int64_t written = stream->write (source, count);
    if (written > 0)
        position += written;
    // entrySize keeps the furthest byte reached, which finishEntry() puts into the rebuilt header.
    if (position - dataStart > entrySize)
        entrySize = position - dataStart;
    entries.back()->size = entrySize;
    return written == count ? errNone : errShortWrite;
}

int Tar::finishEntry()
{
    if (! entryOpen)
        return errNone;
    if (! writing)
    {
        entryOpen = false;
        return errNone;
    }

    TarContent& entry = *entries[size_t (entryIndex)];
    entry.buildHeader (entrySize);
    // Replaces the header written by beginEntry() with one carrying the size, time and checksum.
    if (stream->seek (dataStart - block, 0) != errNone)
        return errSeek;
    if (stream->write (entry.header, block) != block)
        return errShortWrite;

    static const unsigned char zeros[2 * TarContent::blockSize] = {};
    if (stream->seek (dataStart + entrySize, 0) != errNone)
        return errSeek;
    // Pads the data to a whole block: 700 bytes take 324 zero bytes, 1024 take none.
    const std::int64_t padding = (block - entrySize % block) % block;
    if (padding > 0 && stream->write (zeros, padding) != padding)
        return errShortWrite;
    // Every finished entry leaves the two closing zero blocks; a following beginEntry() writes
    // over the first.
    if (stream->write (zeros, 2 * block) != 2 * block)
        return errShortWrite;

    entryOpen = false;
    return errNone;
}

int Tar::close()
{
    if (stream == nullptr)
        return errState;

    int result = errNone;
    // An open written entry is finished first, and its error wins over the stream's close error.
    if (entryOpen)
        result = finishEntry();
    entryOpen = false;
    entries.clear();

    if (ownsStream)
    {
        // A copy cut short by a full disk often only shows when the file is closed.
        const int closed = stream->close();
        if (result == errNone)
            result = closed;
        delete stream;
    }
    stream = nullptr;
    return result;
}
} // namespace orvik
