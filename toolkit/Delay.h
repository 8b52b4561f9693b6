#pragma once
// Delay line for the limiter's dry reference; its length is the converter's latency.

#include <cstddef>
#include <vector>

namespace orvik
{
class Delay
{
public:
    // Allocates the line; swap() allocates nothing.
    explicit Delay (int length);
    virtual ~Delay() = default;

    int getLength() const { return (int) line.size(); }

    // Takes in one sample and returns the one put in getLength() samples earlier.
    double swap (double x);

private:
    std::vector<double> line;
    std::size_t position = 0;
};
} // namespace orvik
