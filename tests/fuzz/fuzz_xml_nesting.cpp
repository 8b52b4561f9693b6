// The XML nesting check over arbitrary bytes: it ends, and never answers more levels or elements
// than the text has tags.

#include "toolkit/XmlNesting.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    const auto measured = orvik::measureXmlNesting (text);
    const auto tags = long (std::count (text.begin(), text.end(), '<'));
    if (measured.deepest < 0 || measured.deepest > tags || measured.rootChildren < 0 || measured.rootChildren > tags)
        std::abort();
    return 0;
}
