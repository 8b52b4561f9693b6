#pragma once
// How deep an XML text nests its elements, and how many its root holds, found without recursion,
// so that a text can be refused before a recursive parser (and the recursive destruction of the
// tree it builds) meets it: settings files and the update document come from places we do not
// control.
//
// Only a plainly well-formed text is measured in full: start tags, end tags, attributes with
// quoted values, character and entity references, comments, CDATA, and processing instructions
// outside the elements (the XML declaration).
// Anything else, a document type declaration above all (its entities would expand into more
// elements), stops the measuring and marks the text as not plain rather than being guessed at, so
// for a plain text a parser never builds deeper than the answer. Bytes from 0x80 on are taken as
// parts of names and text. Start and end tags are not matched by name: an end tag closes the
// innermost open element, as the framework's parser does.

#include <cstddef>
#include <string_view>

namespace orvik
{
struct XmlNesting
{
    long deepest = 0;  // the deepest element nesting met, up to where measuring stopped
    bool plain = true; // false: the text is not plainly well-formed, and measuring stopped there
    long rootChildren = 0; // the elements directly inside an outermost one, up to there too

    bool isWithin (long maximumDepth) const { return plain && deepest <= maximumDepth; }
};

XmlNesting measureXmlNesting (std::string_view text);
} // namespace orvik
