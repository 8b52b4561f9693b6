#pragma once
// A fixed-capacity multi-channel ring of doubles. One slot always stays empty, so a full ring
// and an empty one are told apart by the positions alone.

#include <cstdint>
#include <vector>

namespace orvik
{
class RingBuffer
{
public:
    RingBuffer (int channels, int capacity);
    virtual ~RingBuffer() = default;

    int getNumChannels() const { return channels; }
    int getCapacity() const { return capacity; }
    int readable() const;
    int writable() const { return capacity - 1 - readable(); }
    std::int64_t totalRead() const { return totalReadCount; }

    // Appends min(count, writable) samples per channel; returns that count.
    int write (const double* const* in, int count);
    // Removes min(count, readable) samples per channel into out; returns that count.
    int read (double* const* out, int count);
    // Copies min(count, readable - offset) samples starting offset samples after the read
    // position, without removing them. A negative offset reaches back into samples already
    // read, which stay intact until writes reuse their slots.
    int peek (double* const* out, int offset, int count) const;
    // Advances the read position by min(n, readable).
    void skip (int n);

private:
    void copyOut (double* const* out, int from, int count) const;

    int channels;
    int capacity;
    std::vector<std::vector<double>> data;
    int writePos = 0;
    int readPos = 0;
    std::int64_t totalReadCount = 0;
};
} // namespace orvik
