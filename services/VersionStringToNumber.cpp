#include "services/VersionStringToNumber.h"

#include <cstdlib>

namespace ambrel
{

namespace
{
std::uint32_t readLikeAtoi (const juce::String& token)
{
    // atoi is strtol narrowed to int; keep the narrowing modular instead of undefined.
    return (std::uint32_t) std::strtol (token.toRawUTF8(), nullptr, 10);
}
}

std::int32_t versionStringToNumber (const juce::String& text)
{
    std::uint32_t parts[3] = { 0, 0, 0 };
    int start = 0;

    for (int index = 0; index < 3; ++index)
    {
        const int dot = text.indexOfChar (start, '.');
        parts[index] = readLikeAtoi (text.substring (start, dot < 0 ? text.length() : dot));

        if (dot < 0)
            break;

        start = dot + 1;
    }

    // Unsigned arithmetic wraps where int would overflow.
    const std::uint32_t value = (parts[0] * 1000u + parts[1]) * 1000u + parts[2];
    return (std::int32_t) value;
}

} // namespace ambrel
