#include "services/StoredNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ambrel
{

juce::String formatStoredNumber (double value)
{
    if (std::isnan (value))
        return "nan";
    if (std::isinf (value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0.0)
        return std::signbit (value) ? "-0.0" : "0.0";

    // The fewest significant digits that read back exactly.
    char text[40];
    for (int precision = 0; precision <= 16; ++precision)
    {
        std::snprintf (text, sizeof (text), "%.*e", precision, value);
        if (std::strtod (text, nullptr) == value)
            break;
    }

    const std::string scientific (text);
    const auto e = scientific.find ('e');
    auto mantissa = scientific.substr (0, e);
    const int exponent = std::atoi (scientific.c_str() + e + 1);

    if (mantissa.find ('.') == std::string::npos)
        mantissa += ".0";

    if (exponent == 0)
        return juce::String (mantissa);

    return juce::String (mantissa) + "e" + juce::String (exponent);
}

} // namespace ambrel
