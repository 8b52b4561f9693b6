// Text wrapped to a width for dialogs: where lines break in spaced and unspaced scripts, and a
// view as tall as its lines, scrolling only beyond its height.
#include "ui/WrappedTextView.h"

#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using ambrel::WrappedTextView;

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

juce::StringArray lineTexts (const juce::String& text, const juce::Array<juce::Range<int>>& lines)
{
    juce::StringArray texts;
    for (const auto& line : lines)
        texts.add (text.substring (line.getStart(), line.getEnd()));
    return texts;
}
} // namespace

// Widths are given as the width of a sample line plus half of one of its characters, so the
// sample fits and one more character does not, whatever the font's exact measures.
TEST (WrappedTextView, BreaksBetweenWordsAndAnywhereInAnUnspacedRunButNeverBeforeAStop)
{
    testsupport::ScopedSkinLookAndFeel skin;
    const auto font = skin.lookAndFeel.getAlertWindowMessageFont();

    struct Case
    {
        const char* text;
        const char* fits; // a line that just fits the width
        std::vector<const char*> lines;
    };

    const Case cases[] {
        // Words move whole to the next line; the spaces before them stay behind, however many.
        { "one two three", "one two", { "one two ", "three" } },
        { "one   two", "one", { "one   ", "two" } },
        // A word longer than the line is cut where the line ends.
        { "aaaaaaaaaa", "aaaa", { "aaaa", "aaaa", "aa" } },
        // Japanese and Chinese runs break between any two characters.
        { "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\xe3\x81\x8b\xe3\x81\x8d\xe3\x81\x8f",
          "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86",
          { "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86", "\xe3\x81\x88\xe3\x81\x8a\xe3\x81\x8b",
            "\xe3\x81\x8d\xe3\x81\x8f" } },
        { "\xe6\xad\xa4\xe7\x89\x88\xe6\x9c\xac\xe5\x90\xaf\xe5\x8a\xa8\xe6\x9b\xb4\xe5\xbf\xab",
          "\xe6\xad\xa4\xe7\x89\x88\xe6\x9c\xac\xe5\x90\xaf",
          { "\xe6\xad\xa4\xe7\x89\x88\xe6\x9c\xac\xe5\x90\xaf", "\xe5\x8a\xa8\xe6\x9b\xb4\xe5\xbf\xab" } },
        // A full stop never starts a line: the character before it goes along.
        { "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x80\x82\xe3\x81\x88", "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86",
          { "\xe3\x81\x82\xe3\x81\x84", "\xe3\x81\x86\xe3\x80\x82\xe3\x81\x88" } },
        // A Latin word next to a Japanese character breaks from it without a space.
        { "\xe3\x83\x87" "aaaa", "\xe3\x83\x87" "aaa", { "\xe3\x83\x87", "aaaa" } },
        // Line breaks end lines, empty ones too.
        { "a\n\nb", "a", { "a", "", "b" } },
    };

    for (const auto& c : cases)
    {
        const auto text = utf8 (c.text), fits = utf8 (c.fits);
        SCOPED_TRACE (text.quoted());
        const auto fitting = font.getStringWidthFloat (fits);
        const auto width = fitting + 0.5f * fitting / (float) fits.length();

        const auto lines = WrappedTextView::wrap (text, font, width);
        juce::StringArray expected;
        for (auto* line : c.lines)
            expected.add (utf8 (line));
        EXPECT_EQ (lineTexts (text, lines).joinIntoString ("|"), expected.joinIntoString ("|"));

        for (const auto& line : lines)
            EXPECT_LE (WrappedTextView::widthOf (text, font, line), width) << line.getStart();
    }
}

// As tall as its lines, drawn where they lie; beyond the height it may take, the lines scroll
// beside a scroll bar and the view keeps that height.
TEST (WrappedTextView, TakesTheHeightOfItsLinesAndScrollsOnlyBeyondItsBound)
{
    testsupport::ScopedSkinLookAndFeel skin;
    const auto font = skin.lookAndFeel.getAlertWindowMessageFont();

    struct Case
    {
        int lines;
        bool scrolls;
    };

    for (const auto& c : { Case { 1, false }, Case { 5, false }, Case { 40, true } })
    {
        SCOPED_TRACE (c.lines);
        juce::StringArray paragraphs;
        for (int i = 0; i < c.lines; ++i)
            paragraphs.add ("line " + juce::String (i + 1));

        WrappedTextView view (paragraphs.joinIntoString ("\n"), font);
        const int lineHeight = view.getLineHeight();
        const int bound = 10 * lineHeight + lineHeight / 2;
        view.fitTo (300, bound);

        EXPECT_EQ (view.getLines().size(), c.lines);
        EXPECT_EQ (view.getTextArea().getHeight(), c.lines * lineHeight);
        EXPECT_EQ (view.getWidth(), 300);
        EXPECT_EQ (view.getHeight(), c.scrolls ? bound : c.lines * lineHeight);
        EXPECT_EQ (view.canScrollVertically(), c.scrolls);
        EXPECT_EQ (view.getTextArea().getWidth(), c.scrolls ? 300 - view.getScrollBarThickness() : 300);

        // Every line that shows has ink, and none below the last.
        const auto image = testsupport::renderComponent (view);
        const int shown = juce::jmin (c.lines, view.getHeight() / lineHeight);
        for (int i = 0; i < shown; ++i)
            EXPECT_FALSE (testsupport::isOneFlatColour (
                image.getClippedImage ({ 0, i * lineHeight, view.getTextArea().getWidth(), lineHeight })))
                << "line " << i + 1;
        EXPECT_FALSE (view.canScrollHorizontally());
    }
}
