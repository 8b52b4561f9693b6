#pragma once
// Fixed 1435-sample delay line for the limiter's dry reference.

#include <array>
#include <cstddef>

namespace orvik
{
class Delay
{
public:
    static constexpr int length = 1435;

    Delay() = default;
    virtual ~Delay() = default;

    // Takes in one sample and returns the one put in `length` samples earlier.
    double swap (double x);

private:
    std::array<double, length> line {};
    int position = 0;
};
} // namespace orvik
