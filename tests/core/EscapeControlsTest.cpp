#include "toolkit/EscapeControls.h"

#include <gtest/gtest.h>

namespace
{
TEST (EscapeControls, ControlsBidiAndBrokenUtf8AreWrittenOut)
{
    const struct
    {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        { "plain", "img256.png", "img256.png" },
        { "C0 and DEL", "a\x01\x1b[2J\x7f", "a\\x01\\x1b[2J\\x7f" },
        { "Japanese kept", "サンプル", "サンプル" },
        { "accents and emoji kept", "caf\xc3\xa9 \xf0\x9f\x8e\xa4", "caf\xc3\xa9 \xf0\x9f\x8e\xa4" },
        { "C1 CSI", "a\xc2\x9b" "2Jb", "a\\u009b2Jb" },
        { "C1 range ends", "\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009f\xc2\xa0" },
        { "right-to-left override", "gnp.\xe2\x80\xae" "exe", "gnp.\\u202eexe" },
        { "embeddings, marks and isolates", "\xe2\x80\xaa\xe2\x80\x8e\xe2\x80\x8f\xe2\x81\xa6\xe2\x81\xa9\xd8\x9c",
          "\\u202a\\u200e\\u200f\\u2066\\u2069\\u061c" },
        { "lone C1 byte", "a\x9b" "b", "a\\x9bb" },
        { "stray continuation bytes", "\x80\xbf", "\\x80\\xbf" },
        { "overlong slash", "\xc0\xaf", "\\xc0\\xaf" },
        { "overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf" },
        { "surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80" },
        { "cut short at the end", "ab\xe2\x80", "ab\\xe2\\x80" },
        { "cut short before ASCII", "\xe2\x80" "x", "\\xe2\\x80x" },
        { "bytes that never start UTF-8", "\xfe\xff", "\\xfe\\xff" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (orvik::escapeControls (c.text), c.expected) << c.what;
}
} // namespace
