/*
 * Tests the multichannel RingBuffer, where each call takes one pointer per channel. Writes are cut
 * to the free space, peek copies from an offset without moving the read position and may start
 * before it, and skip advances that position and counts toward totalRead just as read does.
 */
#include "toolkit/RingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
std::vector<double> ramp (int n, double from)
{
    std::vector<double> v ((size_t) n);
    std::iota (v.begin(), v.end(), from);
    return v;
}
} // namespace

TEST (RingBuffer, WritesReadsAndPeeksAcrossTheWrap)
{
    orvik::RingBuffer ring (2, 8); // holds at most 7
    auto a = ramp (5, 0), b = ramp (5, 100);
    const double* in[] = { a.data(), b.data() };
    EXPECT_EQ (ring.write (in, 5), 5);

    std::vector<double> outA (8), outB (8);
    double* out[] = { outA.data(), outB.data() };
    EXPECT_EQ (ring.read (out, 4), 4);
    EXPECT_EQ (outB[3], 103);

    // 1 left, 6 free: this write wraps and is cut to what fits.
    auto c = ramp (9, 5), d = ramp (9, 105);
    const double* in2[] = { c.data(), d.data() };
    EXPECT_EQ (ring.write (in2, 9), 6);
    EXPECT_EQ (ring.readable(), 7);
    EXPECT_EQ (ring.writable(), 0);

    // Readable holds samples 4 to 10; offset 2 starts at 6, so a request for 10 gets the 7 - 2 = 5
    // samples 6 to 10, with outB[4] = 110.
    EXPECT_EQ (ring.peek (out, 2, 10), 5);
    EXPECT_EQ (outA[0], 6);
    EXPECT_EQ (outB[4], 110);
    // An offset equal to readable leaves nothing to peek, and the earlier peek left readable at 7.
    EXPECT_EQ (ring.peek (out, 7, 1), 0);
    EXPECT_EQ (ring.readable(), 7);

    // Skipping 3 drops 4, 5 and 6, so the read returns 7 to 10 and the total becomes 4 read + 3
    // skipped + 4 read.
    ring.skip (3);
    EXPECT_EQ (ring.read (out, 100), 4);
    EXPECT_EQ (outA[0], 7);
    EXPECT_EQ (outA[3], 10);
    EXPECT_EQ (ring.totalRead(), 4 + 3 + 4);
    EXPECT_EQ (ring.read (out, 1), 0);
}

TEST (RingBuffer, NegativePeekSeesSamplesAlreadyRead)
{
    orvik::RingBuffer ring (1, 16);
    auto a = ramp (10, 0);
    const double* in[] = { a.data() };
    ring.write (in, 10);
    ring.skip (6);

    std::vector<double> out (4);
    double* o[] = { out.data() };
    // After 10 written and 6 skipped, offset -2 starts at sample 4, which the ring still holds
    // because nothing has written over it.
    EXPECT_EQ (ring.peek (o, -2, 4), 4);
    EXPECT_EQ (out, (std::vector<double> { 4, 5, 6, 7 }));
}
