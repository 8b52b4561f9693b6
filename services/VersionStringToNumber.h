#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ambrel
{

// "a.b.c" as (a * 1000 + b) * 1000 + c in 32-bit arithmetic. Each part reads like atoi
// (leading blanks, sign, digits; anything else stops it), missing parts count as 0 and
// parts after the third are ignored, so any text gives a number.
std::int32_t versionStringToNumber (const juce::String& text);

} // namespace ambrel
