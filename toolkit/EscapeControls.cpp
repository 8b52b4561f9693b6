#include "toolkit/EscapeControls.h"

#include <cstdio>

namespace orvik
{
namespace
{
void appendByteEscape (std::string& out, unsigned char byte)
{
    char hex[8];
    std::snprintf (hex, sizeof (hex), "\\x%02x", byte);
    out += hex;
}

// Length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when the bytes there
// are not one (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
size_t decodeUtf8 (const std::string& text, size_t i, char32_t& codePoint)
{
    const auto byte = [&] (size_t k) { return static_cast<unsigned char> (text[k]); };
    const unsigned char lead = byte (i);
    size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, minimum = 0x80, codePoint = lead & 0x1fu;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, minimum = 0x800, codePoint = lead & 0x0fu;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
    else
        return 0;

    if (text.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte (i + k) & 0xc0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (byte (i + k) & 0x3fu);
    }
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

// C1 controls act on terminals like C0 ones; the bidirectional formatting characters reorder
// what follows them, so a name could show as something else.
bool isHiddenControl (char32_t c)
{
    return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e)
           || (c >= 0x2066 && c <= 0x2069);
}
} // namespace

std::string escapeControls (const std::string& text)
{
    std::string out;
    out.reserve (text.size());
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char> (text[i]);
        if (c < 0x80)
        {
            if (c < 0x20 || c == 0x7f)
                appendByteEscape (out, c);
            else
                out += char (c);
            ++i;
            continue;
        }

        char32_t codePoint = 0;
        const size_t length = decodeUtf8 (text, i, codePoint);
        if (length == 0)
        {
            appendByteEscape (out, c);
            ++i;
        }
        else if (isHiddenControl (codePoint))
        {
            char escaped[16];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", unsigned (codePoint));
            out += escaped;
            i += length;
        }
        else
        {
            out.append (text, i, length);
            i += length;
        }
    }
    return out;
}
} // namespace orvik
