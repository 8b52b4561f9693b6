/*
 * Keeps one vector per channel, all of one capacity, with shared read and write positions. write
 * and read split each copy where it passes the end of the storage, while peek and skip let a
 * reader look around the read position and consume separately; totalRead counts what read and skip
 * consumed.
 */
#include "toolkit/RingBuffer.h"

#include <algorithm>

namespace orvik
{
RingBuffer::RingBuffer (int numChannels, int numSlots)
    : channels (std::max (0, numChannels))
    , capacity (std::max (1, numSlots))
    , data ((size_t) channels, std::vector<double> ((size_t) capacity, 0.0))
{
}

int RingBuffer::readable() const
{
    int n = writePos - readPos;
    return n < 0 ? n + capacity : n;
}

int RingBuffer::write (const double* const* in, int count)
{
    int n = std::min (std::max (0, count), writable());
    for (int c = 0; c < channels; ++c)
    {
        // The copy splits at the wrap: with capacity 8, writePos 6 and n 4, slots 6 and 7 take the
        // first two samples, slots 0 and 1 the rest, and writePos becomes 2.
        int first = std::min (n, capacity - writePos);
        std::copy (in[c], in[c] + first, data[(size_t) c].begin() + writePos);
        std::copy (in[c] + first, in[c] + n, data[(size_t) c].begin());
    }
    writePos = (writePos + n) % capacity;
    return n;
}

void RingBuffer::copyOut (double* const* out, int from, int count) const
{
    for (int c = 0; c < channels; ++c)
    {
        const auto& line = data[(size_t) c];
        int first = std::min (count, capacity - from);
        std::copy (line.begin() + from, line.begin() + from + first, out[c]);
        std::copy (line.begin(), line.begin() + (count - first), out[c] + first);
    }
}

int RingBuffer::read (double* const* out, int count)
{
    int n = std::min (std::max (0, count), readable());
    copyOut (out, readPos, n);
    readPos = (readPos + n) % capacity;
    totalReadCount += n;
    return n;
}

int RingBuffer::peek (double* const* out, int offset, int count) const
{
    int avail = readable();
    if (offset >= avail || count <= 0)
        return 0;
    // Reaching back further than the free slots would read samples already overwritten.
    offset = std::max (offset, -writable());
    int n = std::min (count, avail - offset);
    // The double modulo keeps a negative start in range: readPos 2 and offset -3 give -1, then
    // slot 7 of 8.
    int from = ((readPos + offset) % capacity + capacity) % capacity;
    copyOut (out, from, n);
    return n;
}

void RingBuffer::skip (int n)
{
    n = std::min (std::max (0, n), readable());
    readPos = (readPos + n) % capacity;
    totalReadCount += n;
}
} // namespace orvik
