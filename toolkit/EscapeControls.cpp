#include "toolkit/EscapeControls.h"

#include "toolkit/Utf8.h"

#include <cstdio>

namespace orvik
{
namespace
{
void appendByteEscape (std::string& out, unsigned char byte)
{
    char hex[8];
    // An unsigned char gives at most two hex digits, so four characters and the NUL fit; 0x1b
    // becomes \x1b.
    std::snprintf (hex, sizeof (hex), "\\x%02x", byte);
    out += hex;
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
        // A length of 0 is taken as no character here: only this one byte is escaped, so a
        // well-formed character right after it is still kept.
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
