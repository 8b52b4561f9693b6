/*
 * Cuts a page into a title band, one caption, field and button row, and a strip below, and gives
 * the labels in those bands their alignment, colours and bold fonts. forSize is the layout;
 * applyFonts reads the labels' current heights, so it belongs after their bounds are set from the
 * grid.
 */
#include "settings_ui/SettingsPageGrid.h"

#include <cmath>

namespace ambrel
{

SettingsPageGrid SettingsPageGrid::forSize (int w, int h)
{
    w = juce::jmax (0, w);
    h = juce::jmax (0, h);

    SettingsPageGrid grid;
    // The title and the row each take 0.4 of the height, and the strip below gets what is left: h
    // = 100 gives a 40-high title, a 40-high row at y 40 and 20 below. Across the row, w = 500
    // gives a caption of 100, a field of 325, a gap of 10 and a button of 65.
    const int c = (int) (0.4 * h);
    const int t = juce::jmin (h, c);
    const int q = juce::jmin (h - t, c);
    const int f = juce::jmin (w, (int) (0.2 * w));
    const int p = juce::jmin (w - f, (int) (0.65 * w));
    const int g = juce::jmin (w - f - p, (int) (0.02 * w));

    grid.title = { 0, 0, w, t };
    grid.caption = { 0, t, f, q };
    grid.field = { f, t, p, q };
    grid.button = { f + p + g, t, w - f - p - g, q };
    grid.below = { 0, t + q, w, h - t - q };
    return grid;
}

int SettingsPageGrid::heightForTextOfAtLeast (float textHeight)
{
    constexpr float smallestTextShare = 0.4f * 0.4f;
    // Rounding up keeps the field text at least the asked height: text of 16 needs a page about
    // 100 high.
    return (int) std::ceil (textHeight / smallestTextShare);
}

void SettingsPageGrid::setUpTitle (juce::Label& title, const char* textKey)
{
    title.setText (TRANS (textKey), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
}

void SettingsPageGrid::setUpCaption (juce::Label& caption, const char* textKey)
{
    caption.setText (TRANS (textKey), juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredRight);
}

void SettingsPageGrid::setUpField (juce::Label& field, const juce::String& componentName)
{
    field.setName (componentName);
    field.setJustificationType (juce::Justification::centredLeft);
    field.setColour (juce::Label::outlineColourId, juce::Colour (0xffffffff));
    field.setColour (juce::Label::backgroundColourId, juce::Colour (0xff00008b));
}

void SettingsPageGrid::setBoldFontHeight (juce::Label& label, float height)
{
    const auto font = label.getFont().withHeight (height).boldened();

    // Leaves the label alone when its font already matches, so repeated layouts set nothing new.
    if (font != label.getFont())
        label.setFont (font);
}

void SettingsPageGrid::applyFonts (juce::Label& titleLabel, juce::Label& captionLabel, juce::Label& fieldLabel)
{
    // Each share is of the label's own height, so these heights are only right once the labels
    // have their grid bounds.
    setBoldFontHeight (titleLabel, 0.6f * (float) titleLabel.getHeight());
    setBoldFontHeight (captionLabel, 0.5f * (float) captionLabel.getHeight());
    setBoldFontHeight (fieldLabel, 0.4f * (float) fieldLabel.getHeight());
}

} // namespace ambrel
