// The nesting check that runs before any XML from outside reaches a recursive parser.
#include "toolkit/XmlNesting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds levels copies of open followed by levels copies of close, e.g. ("<a>", "</a>", 2) gives
// "<a><a></a></a>"; an empty close leaves every element unclosed.
std::string nested (const std::string& open, const std::string& close, size_t levels)
{
    std::string text;
    // Reserving the full length up front avoids repeated reallocation while the 300000-level texts
    // are built.
    text.reserve ((open.size() + close.size()) * levels);
    for (size_t i = 0; i < levels; ++i)
        text += open;
    for (size_t i = 0; i < levels; ++i)
        text += close;
    return text;
}

// Depth follows tags only while the text is plain: in "<a><b></x></y><c></c>" the two end tags
// close b and a whatever their names, so c sits at depth 1 and the deepest is 2, while a stray end
// tag at depth 0 closes nothing.
TEST (XmlNesting, MeasuresPlainDocumentsAndRefusesWhatItCannotBeSureOf)
{
    // Cases marked -1 cover texts the check refuses to call plain: declarations, unquoted or
    // unescaped markup, unfinished constructs, bad references, and NUL or form feed inside a tag.
    const struct
    {
        const char* what;
        std::string text;
        long depth; // -1: not plain
    } cases[] = {
        { "no elements", "just text", 0 },
        { "empty", "", 0 },
        { "one element", "<A/>", 1 },
        { "settings section",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<OSCSETUP PortNumber=\"53800\" BindAddress=\"127.0.0.1\"/>\n",
          1 },
        { "children", "<PUPACKMETADATA>\n  <PUPACK Identifier=\"a\"/>\n  <PUPACK Identifier=\"b\"/>\n</PUPACKMETADATA>",
          2 },
        { "self-closing children count inside", "<a><b/><c><d/></c></a>", 3 },
        { "slash-angle inside a quoted value opens", "<a b=\"/>\"><c></c></a>", 2 },
        { "angle inside single quotes", "<a b='x>y'><c/></a>", 2 },
        { "spaces around the equals sign and before the end", "<a b = \"1\"  >\n<c d='2' /></a  >", 2 },
        { "comment and CDATA hide tags", "<?pi <b>?><a><!-- <b><b> --><![CDATA[<b><b>]]></a><?pi <b>?>", 1 },
        // The framework's parser loops for ever on one followed by text.
        { "processing instruction inside an element", "<a><?pi?>text</a>", -1 },
        { "references", "<a b=\"&amp;&#60;&#x3c;&quot;\">&lt;&gt;&apos;&#9;&name;</a>", 1 },
        { "end tags close whatever is open", "<a><b></x></y><c></c>", 2 },
        { "stray end tag at the top", "</a><b></b>", 1 },
        { "UTF-8 names and text", "<\xe5\xa3\xb0 \xe5=\"\xe3\x81\x82\">\xf0\x9f\x8e\xa4</\xe5\xa3\xb0>", 1 },
        { "document type declaration", "<!DOCTYPE a [<!ENTITY e \"<b><b>\">]><a>&e;</a>", -1 },
        { "entity declaration anywhere", "<a><!ENTITY e \"x\"></a>", -1 },
        { "angle inside a quoted value", "<a b=\"<c>\"/>", -1 },
        { "unquoted value", "<a b=c>", -1 },
        { "attribute without value", "<a b>", -1 },
        { "attribute without space before it", "<a b=\"1\"c=\"2\">", -1 },
        { "space after the angle", "< a>", -1 },
        { "tag never ended", "<a b=\"1\"", -1 },
        { "value never ended", "<a b=\"1>", -1 },
        { "comment never ended", "<a><!-- ", -1 },
        { "CDATA never ended", "<a><![CDATA[", -1 },
        { "processing instruction never ended", "<?xml ", -1 },
        { "end tag without a name", "<a></>", -1 },
        { "ampersand alone", "<a>fish & chips</a>", -1 },
        { "reference with markup in its name", "<a>&<b><b>;</a>", -1 },
        { "reference never ended", "<a>&amp</a>", -1 },
        { "numeric reference without digits", "<a>&#;</a>", -1 },
        { "hexadecimal reference with other digits", "<a>&#xg;</a>", -1 },
        { "ampersand alone in a value", "<a b=\"&\"/>", -1 },
        { "NUL", std::string ("<a>\0<b>", 7), -1 },
        { "form feed inside a tag", "<a\fb=\"1\">", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto measured = orvik::measureXmlNesting (c.text);
        // Folding a text that is not plain into -1 lets one table check both the plain flag and
        // the depth.
        EXPECT_EQ (measured.plain ? measured.deepest : -1, c.depth);
    }
}

// rootChildren counts elements one level inside any outermost element:
// "<a><b/></a><c><d/><e></e></c>" gives b, d and e, three, while elements nested deeper, like the
// B and C inside the second VALUE of the first case, are not counted.
TEST (XmlNesting, CountsTheElementsDirectlyInsideTheRoot)
{
    const struct
    {
        const char* what;
        std::string text;
        long children;
    } cases[] = {
        { "settings with a section inside an entry",
          "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\"><B><C/><C/></B></VALUE>"
          "<VALUE name=\"c\"></VALUE></PROPERTIES>",
          3 },
        { "a lone root", "<a/>", 0 },
        { "text, comments and CDATA", "<a>x<!-- <b/> --><![CDATA[<b/>]]>y</a>", 0 },
        { "a quoted tag", "<a><b c=\"/>\"/></a>", 1 },
        { "children of every outermost element", "<a><b/></a><c><d/><e></e></c>", 3 },
        { "stray end tags close nothing at the top", "</x><a><b/></a>", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto measured = orvik::measureXmlNesting (c.text);
        EXPECT_TRUE (measured.plain);
        EXPECT_EQ (measured.rootChildren, c.children);
    }
}

TEST (XmlNesting, DeepTextsAreMeasuredWithoutRecursion)
{
    // 64 and 65 straddle the limit checked with isWithin(64); 1000 and 300000 check that depth is
    // still counted exactly far beyond it.
    for (size_t levels : { 64u, 65u, 1000u, 300000u })
    {
        SCOPED_TRACE (levels);
        const auto plain = orvik::measureXmlNesting (nested ("<a>", "</a>", levels));
        EXPECT_TRUE (plain.plain);
        EXPECT_EQ (plain.deepest, long (levels));
        // isWithin(64) holds for depths up to 64 inclusive: true at 64 levels, false at 65.
        EXPECT_EQ (plain.isWithin (64), levels <= 64);

        // A quoted "/>" does not close its element.
        EXPECT_EQ (orvik::measureXmlNesting (nested ("<a b=\"/>\">", "</a>", levels)).deepest, long (levels));
        // Unclosed elements at the end count as well.
        EXPECT_EQ (orvik::measureXmlNesting (nested ("<a x='1'>", "", levels)).deepest, long (levels));

        // Depth met before the text stops being plain is still reported.
        const auto spoilt = orvik::measureXmlNesting (nested ("<a>", "", levels) + "<!DOCTYPE a>");
        // The trailing document type declaration makes the text not plain, yet deepest keeps the
        // levels already counted before it.
        EXPECT_FALSE (spoilt.plain);
        EXPECT_EQ (spoilt.deepest, long (levels));
    }
}
} // namespace
