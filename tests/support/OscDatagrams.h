#pragma once
// OSC messages as a sender writes them, for the receiver's tests and fuzz seeds: each text
// NUL-terminated and padded to four bytes, arguments after the type tags. Framework-free.

#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport
{

inline void appendPaddedText (std::string& out, std::string_view text)
{
    out += text;
    out.push_back ('\0');
    while (out.size() % 4 != 0)
        out.push_back ('\0');
}

// The message with this address; with tags (such as "if"), the type-tag text and one argument of
// the right size per tag: numbers zero, strings "text", blobs of three bytes.
inline std::string oscMessage (std::string_view address, const char* tags = nullptr)
{
    std::string out;
    appendPaddedText (out, address);
    if (tags == nullptr)
        return out;

    appendPaddedText (out, std::string (",") + tags);
    for (const char* tag = tags; *tag != '\0'; ++tag)
    {
        switch (*tag)
        {
            case 'i':
            case 'f':
            case 'c':
            case 'r':
            case 'm': out.append (4, '\0'); break;
            case 'h':
            case 't':
            case 'd': out.append (8, '\0'); break;
            case 's':
            case 'S': appendPaddedText (out, "text"); break;
            case 'b': out += std::string ("\0\0\0\3abc\0", 8); break;
            default: break;
        }
    }
    return out;
}

} // namespace testsupport
