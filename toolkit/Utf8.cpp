/*
 * Decodes one multi-byte UTF-8 sequence with all well-formedness checks, and validates a whole
 * text by stepping over ASCII bytes itself and handing every other byte to the decoder.
 */
#include "toolkit/Utf8.h"

namespace orvik
{
std::size_t decodeUtf8 (std::string_view text, std::size_t i, char32_t& codePoint)
{
    const auto byte = [&] (std::size_t k) { return static_cast<unsigned char> (text[k]); };
    if (i >= text.size())
        return 0;
    const unsigned char lead = byte (i);
    std::size_t length = 0;
    char32_t minimum = 0;
    // Leads 0xc0 and 0xc1 could only start overlong two-byte forms, and leads from 0xf5 up could
    // only give values past U+10FFFF, so both are refused here.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, minimum = 0x80, codePoint = lead & 0x1fu;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, minimum = 0x800, codePoint = lead & 0x0fu;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
    else
        return 0;

    // i is below the size here, so the subtraction cannot wrap.
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
    {
        if ((byte (i + k) & 0xc0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (byte (i + k) & 0x3fu);
    }
    // The minimum catches overlong three- and four-byte forms: e0 80 80 assembles to 0, below
    // 0x800.
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

bool isValidUtf8 (std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        // ASCII is stepped over here because decodeUtf8 returns 0 for it.
        if (static_cast<unsigned char> (text[i]) < 0x80)
        {
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8 (text, i, codePoint);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
} // namespace orvik
