/*
 * Wraps text into lines that fit a width and shows them in a scrolling view. wrap splits the text
 * at line breaks and hands each paragraph to wrapParagraph, which measures it once with the font
 * and ends each line at its last allowed break point. The result is a list of character ranges
 * into the text, not copies. layOut or fitTo must run before anything shows: they store the ranges
 * and size the inner Lines component, which paints only the ranges that meet the clip.
 */
#include "ui/WrappedTextView.h"

#include <cmath>
#include <vector>

namespace ambrel
{

namespace
{
namespace lineBreaking
{
bool isLineBreak (juce::juce_wchar c) { return c == '\n'; }

bool isSpace (juce::juce_wchar c) { return juce::CharacterFunctions::isWhitespace (c); }

// Scripts written without spaces between words (Chinese, Japanese, Korean), and the full-width
// forms and punctuation set among them: a line may end between any two of their characters.
bool isWide (juce::juce_wchar c)
{
    return (c >= 0x1100 && c <= 0x11ff) || (c >= 0x2e80 && c <= 0x2fff) || (c >= 0x3000 && c <= 0x9fff)
           || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f)
           || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3ffff);
}

bool isIn (juce::juce_wchar c, const wchar_t* set)
{
    for (; *set != 0; ++set)
        if ((juce::juce_wchar) *set == c)
            return true;
    return false;
}

// Closing marks, stops and small kana, which a line never starts with.
bool mayNotStartALine (juce::juce_wchar c)
{
    return isIn (c, L"\u3001\u3002\uff0c\uff0e\u30fb\uff1a\uff1b\uff1f\uff01\uff09\u3015\uff3d\uff5d\u3009\u300b"
                    L"\u300d\u300f\u3011\u309d\u309e\u3005\u30fc\u3041\u3043\u3045\u3047\u3049\u3063\u3083"
                    L"\u3085\u3087\u308e\u30a1\u30a3\u30a5\u30a7\u30a9\u30c3\u30e3\u30e5\u30e7\u30ee\u30f5\u30f6"
                    L"\u2026\u2025\uff05)]}.,!?:;%");
}

// Opening marks, which a line never ends with.
bool mayNotEndALine (juce::juce_wchar c)
{
    return isIn (c, L"\uff08\u3014\uff3b\uff5b\u3008\u300a\u300c\u300e\u3010([{");
}

bool mayBreakBetween (juce::juce_wchar before, juce::juce_wchar after)
{
    // The checks run in this order: a space after never allows a break, a space before always
    // does, even ahead of a closing mark, and only then do the mark tables and wide scripts
    // decide.
    if (isSpace (after))
        return false; // spaces stay at the end of the line they follow
    if (isSpace (before))
        return true;
    if (mayNotStartALine (after) || mayNotEndALine (before))
        return false;
    return isWide (before) || isWide (after);
}

std::vector<juce::juce_wchar> charactersOf (const juce::String& text)
{
    // Decodes to code points so vector indices match juce::String character indices, which
    // substring and the ranges use.
    std::vector<juce::juce_wchar> characters;
    characters.reserve ((size_t) text.length());
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        characters.push_back (t.getAndAdvance());
    return characters;
}

// Where each character of the run starts and where the last one ends, as the font sets them on
// one line; one more entry than the run has characters.
juce::Array<float> offsetsOf (const juce::String& run, const juce::Font& font)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (run, glyphs, offsets);

    const int count = run.length();
    // If the font reports too few positions the last one is repeated: a three-character run with
    // offsets [a, b] becomes [a, b, b, b].
    while (offsets.size() < count + 1)
        offsets.add (offsets.isEmpty() ? 0.0f : offsets.getLast());
    offsets.resize (count + 1);
    return offsets;
}

// Wraps one paragraph (no line breaks) that starts at character `first` of the text.
void wrapParagraph (const std::vector<juce::juce_wchar>& characters, int first, int end, const juce::Font& font,
                    float width, juce::Array<juce::Range<int>>& lines)
{
    // An empty paragraph still takes one empty line, so consecutive line breaks keep their blank
    // lines.
    if (first == end)
    {
        lines.add ({ first, end });
        return;
    }

    juce::String run;
    for (int i = first; i < end; ++i)
        run += juce::String::charToString (characters[(size_t) i]);
    const auto offsets = offsetsOf (run, font);
    // Offsets count from the paragraph's first character, so x takes indices into the whole text.
    const auto x = [&] (int index) { return offsets[index - first]; };

    int start = first;
    while (start < end)
    {
        int lastBreak = -1; // the character the line may end before
        int i = start + 1;
        for (; i < end; ++i)
        {
            if (mayBreakBetween (characters[(size_t) i - 1], characters[(size_t) i]))
                lastBreak = i;

            // Spaces hang past the edge: only the ink of character i has to fit.
            if (! isSpace (characters[(size_t) i]) && x (i + 1) - x (start) > width)
                break;
        }

        int next = end;
        if (i < end)
            next = lastBreak > start ? lastBreak : i;

        lines.add ({ start, next });
        start = next;
    }
}
} // namespace lineBreaking
} // namespace

class WrappedTextView::Lines : public juce::Component
{
public:
    explicit Lines (WrappedTextView& view)
        : owner (view)
    {
        setWantsKeyboardFocus (false);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (findColour (juce::AlertWindow::textColourId));
        g.setFont (owner.font);

        const int lineHeight = owner.getLineHeight();
        const auto clip = g.getClipBounds();
        for (int i = 0; i < owner.lines.size(); ++i)
        {
            const int top = i * lineHeight;
            // Lines wholly above or below the clip are skipped; the baseline sits one rounded
            // ascent below each line's top.
            if (top >= clip.getBottom() || top + lineHeight <= clip.getY())
                continue;

            const auto line = owner.lines.getReference (i);
            g.drawSingleLineText (owner.text.substring (line.getStart(), line.getEnd()), 0,
                                  top + juce::roundToInt (owner.font.getAscent()));
        }
    }

private:
    WrappedTextView& owner;
};

WrappedTextView::WrappedTextView (const juce::String& shownText, const juce::Font& shownFont)
    : text (shownText)
    , font (shownFont)
{
    setViewedComponent (new Lines (*this), true);
    setScrollBarsShown (true, false);
    setWantsKeyboardFocus (false);
    setTitle (text);
}

WrappedTextView::~WrappedTextView() = default;

// Rounded up so each line gets at least the font's full height.
int WrappedTextView::getLineHeight() const { return (int) std::ceil (font.getHeight()); }

juce::Component& WrappedTextView::getTextArea() noexcept { return *getViewedComponent(); }

void WrappedTextView::layOut (int width)
{
    lines = wrap (text, font, (float) width);
    getViewedComponent()->setSize (width, lines.size() * getLineHeight());
}

void WrappedTextView::fitTo (int width, int maximumHeight)
{
    layOut (width);

    // When the text is too tall it is wrapped again narrower by the scroll bar's thickness, so the
    // vertical bar covers no text, and the view is capped at maximumHeight.
    if (getViewedComponent()->getHeight() > maximumHeight)
    {
        layOut (width - getScrollBarThickness());
        setSize (width, maximumHeight);
    }
    else
    {
        setSize (width, getViewedComponent()->getHeight());
    }
}

juce::Array<juce::Range<int>> WrappedTextView::wrap (const juce::String& text, const juce::Font& font, float width)
{
    using namespace lineBreaking;
    const auto characters = charactersOf (text);
    const int count = (int) characters.size();

    juce::Array<juce::Range<int>> lines;
    int first = 0;
    // Runs one step past the end to close the last paragraph; that one is skipped when empty, so a
    // trailing line break adds no blank line and empty text gives no lines, while "\n\n" gives two
    // empty lines.
    for (int i = 0; i <= count; ++i)
    {
        if (i == count || isLineBreak (characters[(size_t) i]))
        {
            if (i < count || first < count)
                wrapParagraph (characters, first, i, font, width, lines);
            first = i + 1;
        }
    }
    return lines;
}

float WrappedTextView::widthOf (const juce::String& text, const juce::Font& font, juce::Range<int> characters)
{
    using namespace lineBreaking;
    auto line = text.substring (characters.getStart(), characters.getEnd());
    int end = line.length();
    const auto all = charactersOf (line);
    // Trailing spaces, which hang past the edge in wrapping, are not counted: "ab " measures as
    // the offset after b.
    while (end > 0 && isSpace (all[(size_t) end - 1]))
        --end;
    return offsetsOf (line, font)[end];
}

std::unique_ptr<juce::AccessibilityHandler> WrappedTextView::createAccessibilityHandler()
{
    // Exposed as static text; the constructor's setTitle gave it the whole text.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

} // namespace ambrel
