/*
 * A single forward scanner walks the text once and keeps the current nesting in a counter instead
 * of recursing. measure drives it and hands each construct to a helper (reference, startTag,
 * attribute, name), and each helper advances the shared position i and returns false at anything
 * it does not accept. run reports the deepest nesting and the root's child count reached, together
 * with whether the walk reached the end. A false plain therefore means the other two counts stop
 * at the point of refusal.
 */
#include "toolkit/XmlNesting.h"

namespace orvik
{
namespace
{
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar (char c)
{
    const auto u = static_cast<unsigned char> (c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
           || c == '.' || c == '-' || u >= 0x80;
}

bool isDigit (char c) { return c >= '0' && c <= '9'; }

bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Scanner
{
public:
    explicit Scanner (std::string_view textToScan)
        : text (textToScan)
    {
    }

    XmlNesting run()
    {
        // measure runs before the aggregate is built, so deepest and rootChildren already hold
        // their final values.
        const bool plain = measure();
        return { deepest, plain, rootChildren };
    }

private:
    bool measure()
    {
        // depth counts the elements open at i and lives only for one walk; only deepest and
        // rootChildren are kept in members.
        long depth = 0;
        while (i < text.size())
        {
            const char c = text[i];
            if (c == '&')
            {
                if (! reference())
                    return false;
                continue;
            }
            // A NUL byte anywhere in character data stops the measuring.
            if (c == '\0')
                return false;
            if (c != '<')
            {
                ++i;
                continue;
            }

            // Comments and CDATA are tested before the start-tag branch; anything else after "<!",
            // such as a document type declaration, falls through to startTag, where name() fails
            // on the "!".
            if (startsWith ("<!--"))
            {
                if (! skipPast (i + 4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (i + 9, "]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                // Inside an element the framework's parser can loop for ever on one followed by text.
                if (depth > 0 || ! skipPast (i + 2, "?>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                i += 2;
                if (! name())
                    return false;
                skipSpace();
                if (! take ('>'))
                    return false;
                // An end tag with nothing open leaves depth at zero instead of going negative.
                if (depth > 0)
                    --depth;
            }
            else
            {
                ++i;
                bool opens = false;
                if (! startTag (opens))
                    return false;
                // deepest counts the element itself: a lone root gives 1, and a child of it gives
                // 2.
                if (depth + 1 > deepest)
                    deepest = depth + 1;
                // depth 1 means the element sits directly inside an outermost one:
                // <a><b/><c></c></a> gives rootChildren 2 and deepest 2.
                if (depth == 1)
                    ++rootChildren;
                if (opens)
                    ++depth;
            }
        }
        return true;
    }

    // Near the end, substr returns fewer characters than the prefix holds, so the comparison fails
    // instead of reading past the text.
    bool startsWith (std::string_view prefix) const { return text.substr (i, prefix.size()) == prefix; }

    bool skipPast (std::size_t from, std::string_view end)
    {
        const auto found = text.find (end, from);
        if (found == std::string_view::npos)
            return false;
        // Leaves i just past the terminator; an unterminated construct returns false with i
        // unchanged.
        i = found + end.size();
        return true;
    }

    bool take (char c)
    {
        if (i >= text.size() || text[i] != c)
            return false;
        ++i;
        return true;
    }

    void skipSpace()
    {
        while (i < text.size() && isSpace (text[i]))
            ++i;
    }

    bool name()
    {
        const auto start = i;
        while (i < text.size() && isNameChar (text[i]))
            ++i;
        // Accepts any run of at least one name character, digits and dots first included.
        return i > start;
    }

    // "&name;", "&#digits;" or "&#xhexdigits;"; the framework reads a name up to the next ';'
    // wherever that is, so a reference must end right after its name.
    bool reference()
    {
        // Steps over the "&".
        ++i;
        if (take ('#'))
        {
            const bool hex = take ('x');
            const auto start = i;
            while (i < text.size() && (hex ? isHexDigit (text[i]) : isDigit (text[i])))
                ++i;
            // "&#;" and "&#x;" fail the i > start test, and "&amp" without ";" fails take.
            return i > start && take (';');
        }
        return name() && take (';');
    }

    // After "<": the name, attributes with quoted values, then "/>" (opens false) or ">".
    bool startTag (bool& opens)
    {
        if (! name())
            return false;
        for (;;)
        {
            // Whitespace has to come before each attribute: in <a b="1"c="2"> the second attribute
            // is refused.
            const bool spaced = i < text.size() && isSpace (text[i]);
            skipSpace();
            if (take ('>'))
            {
                opens = true;
                return true;
            }
            if (startsWith ("/>"))
            {
                i += 2;
                opens = false;
                return true;
            }
            if (! spaced || ! attribute())
                return false;
        }
    }

    bool attribute()
    {
        if (! name())
            return false;
        skipSpace();
        if (! take ('='))
            return false;
        skipSpace();
        // Values must be quoted with either kind of quote; the same kind has to close them.
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return false;
        const char quote = text[i++];
        while (i < text.size() && text[i] != quote)
        {
            // A raw "<" or a NUL inside a value stops the measuring, and references in it are
            // checked as they are in text.
            if (text[i] == '<' || text[i] == '\0')
                return false;
            if (text[i] == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++i;
            }
        }
        return take (quote);
    }

    std::string_view text;
    std::size_t i = 0;
    long deepest = 0;
    long rootChildren = 0;
};
} // namespace

// Each call builds a fresh Scanner, so no state carries from one text to the next.
XmlNesting measureXmlNesting (std::string_view text) { return Scanner (text).run(); }
} // namespace orvik
