#pragma once
// Well-formed UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.

#include <cstddef>
#include <string_view>

namespace orvik
{
// Length of the well-formed UTF-8 sequence of two to four bytes at text[i] and its code point;
// 0 when the bytes there are not one (ASCII, stray continuation, overlong form, surrogate,
// beyond U+10FFFF, cut short).
std::size_t decodeUtf8 (std::string_view text, std::size_t i, char32_t& codePoint);

// True when the whole text is well-formed UTF-8 (ASCII included).
bool isValidUtf8 (std::string_view text);
} // namespace orvik
