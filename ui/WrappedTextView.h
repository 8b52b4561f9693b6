#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// Read-only text in a dialog, wrapped to its width as a reader of any of the UI languages expects
// it: at spaces between words, and between any two characters of a Chinese or Japanese run,
// which has no spaces. Its height comes from the lines exactly as they are drawn, so what is
// measured is what shows; text taller than the height it may take scrolls.
class WrappedTextView : public juce::Viewport
{
public:
    WrappedTextView (const juce::String& text, const juce::Font& font);
    ~WrappedTextView() override;

    // Lays the text out for the width and takes the height of its lines, at most maximumHeight;
    // beyond that the lines scroll, laid out again beside the scroll bar.
    void fitTo (int width, int maximumHeight);

    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }

    // The lines as laid out and drawn: each a range of the text's characters, in order, together
    // holding every character but the line breaks. Spaces at a wrap stay at the end of their line.
    const juce::Array<juce::Range<int>>& getLines() const noexcept { return lines; }
    int getLineHeight() const;

    // Where the lines are drawn, in the viewed component: as wide as the text may run.
    juce::Component& getTextArea() noexcept;

    // The lines of text in the font for a width; a character wider than the width has a line of
    // its own.
    static juce::Array<juce::Range<int>> wrap (const juce::String& text, const juce::Font& font, float width);

    // The width of the characters of the range on one line, the spaces at its end left out.
    static float widthOf (const juce::String& text, const juce::Font& font, juce::Range<int> characters);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    class Lines;

    void layOut (int width);

    juce::String text;
    juce::Font font;
    juce::Array<juce::Range<int>> lines;

    JUCE_DECLARE_NON_COPYABLE (WrappedTextView)
};

} // namespace ambrel
