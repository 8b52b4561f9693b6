#include "toolkit/Delay.h"

namespace orvik
{
double Delay::swap (double x)
{
    double oldest = line[(std::size_t) position];
    line[(std::size_t) position] = x;
    if (++position == length)
        position = 0;
    return oldest;
}
} // namespace orvik
