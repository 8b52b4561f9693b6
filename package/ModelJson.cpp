/*
 * Parses package descriptions after a cheap scan. nestingDepth counts brackets outside strings,
 * and parseModelJson refuses text nested deeper than maxModelJsonDepth before picojson recurses
 * into it. Syntax errors and thrown range errors both end as false, with the reason in error.
 */
#include "package/ModelJson.h"

#include <algorithm>
#include <exception>
#include <string>

namespace
{
// The deepest nesting of objects and arrays, outside strings; stops counting past the limit.
int nestingDepth (const char* text, std::size_t size, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false;
    // Stops once deepest passes the limit, so the answer is at most limit + 1, which is enough to
    // refuse.
    for (std::size_t i = 0; i < size && deepest <= limit; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            deepest = std::max (deepest, ++depth);
        }
        else if ((c == '}' || c == ']') && depth > 0)
        {
            --depth;
        }
    }
    return deepest;
}
} // namespace

bool parseModelJson (const void* bytes, std::size_t size, picojson::value& out, std::string& error)
{
    out = picojson::value();
    error.clear();
    const char* begin = static_cast<const char*> (bytes);
    // Null bytes are scanned and parsed as empty text, whatever size says.
    if (begin == nullptr)
        size = 0;
    if (nestingDepth (begin, size, maxModelJsonDepth) > maxModelJsonDepth)
    {
        error = "nested deeper than " + std::to_string (maxModelJsonDepth) + " levels";
        return false;
    }

    // picojson throws on numbers out of range.
    try
    {
        // Parsing into a local leaves out as the empty value reset above on every failure.
        picojson::value parsed;
        picojson::parse (parsed, begin, begin + size, &error);
        if (! error.empty())
            return false;
        out = std::move (parsed);
        return true;
    }
    catch (const std::exception&)
    {
        error = "a value is out of range";
        return false;
    }
}
