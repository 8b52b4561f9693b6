#include "toolkit/EscapeControls.h"

#include <cstdio>

namespace orvik
{
std::string escapeControls (const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        if (c < 0x20 || c == 0x7f)
        {
            char hex[8];
            std::snprintf (hex, sizeof (hex), "\\x%02x", c);
            out += hex;
        }
        else
        {
            out += char (c);
        }
    }
    return out;
}
} // namespace orvik
