/*
 * Keeps a count of doubles in an over-allocated vector and exposes them from the first element
 * whose address is a multiple of alignment. data(), indexing and begin/end all go through that
 * offset, so callers never see the padding in front.
 */
#pragma once
// Doubles on 64-byte boundaries, so that a whole-cache-line vector access never spans two lines.

#include <cstddef>
#include <cstdint>
#include <vector>

class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 64;

    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t count, double value = 0.0) { assign (count, value); }

    void assign (std::size_t count, double value)
    {
        // The extra alignment / sizeof (double) elements (8 here) cover the largest possible
        // offset of 7, so count elements always fit after the aligned start.
        storage.assign (count + alignment / sizeof (double), value);
        auto address = reinterpret_cast<std::uintptr_t> (storage.data());
        // Counted in doubles: for an address ending at 40 mod 64, (64 - 40) % 64 = 24 bytes gives
        // an offset of 3.
        offset = ((alignment - address % alignment) % alignment) / sizeof (double);
        length = count;
    }

    double* data() { return storage.data() + offset; }
    const double* data() const { return storage.data() + offset; }
    std::size_t size() const { return length; }
    double& operator[] (std::size_t i) { return data()[i]; }
    const double& operator[] (std::size_t i) const { return data()[i]; }
    double* begin() { return data(); }
    double* end() { return data() + length; }

private:
    std::vector<double> storage;
    std::size_t offset = 0;
    std::size_t length = 0;
};
