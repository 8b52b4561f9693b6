#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The grid that the OSC and recorder pages share: a title band over one row of a caption, a
// field and a button; the last fifth of the height stays free for a line below the row.
struct SettingsPageGrid
{
    juce::Rectangle<int> title, caption, field, button, below;

    static SettingsPageGrid forSize (int width, int height);

    // The least page height at which every text the grid sets is at least that high: the
    // smallest is the field's, 0.4 of the row, which is 0.4 of the page.
    static int heightForTextOfAtLeast (float textHeight);

    // A centred title, a caption aligned to its field, and a field in white on dark blue.
    static void setUpTitle (juce::Label& title, const char* textKey);
    static void setUpCaption (juce::Label& caption, const char* textKey);
    static void setUpField (juce::Label& field, const juce::String& componentName);

    // Title 0.6, caption 0.5 and field 0.4 of their band's height, bold added.
    static void applyFonts (juce::Label& titleLabel, juce::Label& captionLabel, juce::Label& fieldLabel);

    // The label's own font with that height and bold added.
    static void setBoldFontHeight (juce::Label& label, float height);
};

} // namespace ambrel
