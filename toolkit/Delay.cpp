/*
 * Ring buffer: swap reads the oldest sample, overwrites it and advances; a zero length passes
 * input through.
 */
#include "toolkit/Delay.h"

#include <algorithm>

namespace orvik
{
Delay::Delay (int length)
    : line ((std::size_t) std::max (0, length), 0.0)
{
}

double Delay::swap (double x)
{
    if (line.empty())
        return x;
    double oldest = line[position];
    line[position] = x;
    if (++position == line.size())
        position = 0;
    return oldest;
}
} // namespace orvik
