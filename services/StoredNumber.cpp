/*
 * Writes doubles in the settings file's shortened scientific form and reads number attributes back
 * as finite values limited to a range; the two functions share no state.
 */
#include "services/StoredNumber.h"

#include <algorithm>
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

    char text[40];
    std::snprintf (text, sizeof (text), "%.15e", value);

    const std::string scientific (text);
    const auto e = scientific.find ('e');
    auto mantissa = scientific.substr (0, e);
    const int exponent = std::atoi (scientific.c_str() + e + 1);

    const auto point = mantissa.find ('.');
    const auto lastDigit = mantissa.find_last_not_of ('0');
    // Trims trailing zeros but keeps one digit after the point: for 0.5, "%.15e" gives
    // "5.000000000000000e-01", the last non-zero is at 0 and the point at 1, so the mantissa keeps
    // "5.0"; atoi reads "-01" as -1, giving "5.0e-1".
    mantissa.erase (std::max (lastDigit, point + 1) + 1);

    if (exponent == 0)
        return juce::String (mantissa);

    return juce::String (mantissa) + "e" + juce::String (exponent);
}

double readStoredNumber (const juce::XmlElement& element, const char* name, double defaultValue, double minimum,
                         double maximum)
{
    const double value = element.getDoubleAttribute (name, defaultValue);

    if (! std::isfinite (value))
        return defaultValue;

    return juce::jlimit (minimum, maximum, value);
}

} // namespace ambrel
