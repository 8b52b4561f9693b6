/*
 * Lays out a logo image over a right-aligned trademark label, both kept 30 pixels clear of the
 * right edge. Everything is set up in the constructor, and the component is buffered to an image
 * so that repaints reuse the cached picture.
 */
#include "settings_ui/InformationUI.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
constexpr int imageRowHeight = 64;
constexpr int labelRowHeight = 20;
constexpr int rowGap = 4;
constexpr int rightMargin = 30;
}

InformationUI::InformationUI()
{
    logo.setImage (juce::ImageCache::getFromMemory (BinaryData::ASIOcompatiblelogoSteinbergTMBWwotext_png,
                                                    BinaryData::ASIOcompatiblelogoSteinbergTMBWwotext_pngSize));
    trademarkLine.setText ("ASIO is a registered trademark of Steinberg Media Technologies GmbH",
                           juce::dontSendNotification);
    trademarkLine.setJustificationType (juce::Justification::centredRight);

    rows = { &logo, &trademarkLine };

    for (auto* row : rows)
        addAndMakeVisible (row);

    setBufferedToImage (true);
}

void InformationUI::resized()
{
    const int usable = juce::jmax (0, getWidth() - rightMargin);

    // With no usable width, the logo keeps its last transform.
    if (usable > 0)
        logo.setTransformToFit (juce::Rectangle<float> (0.0f, 0.0f, (float) usable, (float) imageRowHeight),
                                juce::RectanglePlacement::xRight);

    // The label box is 24 pixels high, its row plus one gap, and starts one gap below the logo
    // row.
    trademarkLine.setBounds (0, imageRowHeight + rowGap, usable, labelRowHeight + rowGap);
}

int InformationUI::getPreferredHeight() const
{
    int height = 0;

    for (auto* row : rows)
        height += (dynamic_cast<juce::Drawable*> (row) != nullptr ? imageRowHeight : labelRowHeight) + rowGap;

    return height;
}

} // namespace ambrel
