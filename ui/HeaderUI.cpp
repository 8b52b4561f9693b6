/*
 * Builds the top strip's children once and places them on each resize. The hairline takes up to 2
 * bottom rows. The logo is fitted into a box up to 2.5 heights wide, inset 20 % of the remaining
 * height top and bottom. The settings button gets the square left at the right end, shrunk by 12
 * pixels on each side.
 */
#include "ui/HeaderUI.h"

#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include "BinaryData.h"

namespace ambrel
{

HeaderUI::HeaderUI()
{
    logoImage.setImage (embeddedImage (BinaryData::app_logo_png, BinaryData::app_logo_pngSize));
    logoImage.setOverlayColour (skin::white);

    hairline.setImage (embeddedImage (BinaryData::hairline_slice9_l1_t1_r3_b3_png,
                                                        BinaryData::hairline_slice9_l1_t1_r3_b3_pngSize),
                       { 1, 1, 3, 3 });
    hairline.setOverlayColour (skin::accentBlue);

    addAndMakeVisible (settingsButton);
    addAndMakeVisible (hairline);
    addAndMakeVisible (logoImage);
    setBufferedToImage (true);
}

HeaderUI::~HeaderUI() = default;

void HeaderUI::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    // Strips under 2 pixels tall give all their height to the line, so rest becomes 0.
    const int lineHeight = juce::jmin (H, 2);
    hairline.setBounds (0, H - lineHeight, W, lineHeight);
    const int rest = H - lineHeight;

    const int logoWidth = juce::jmin (W, (int) (2.5 * H));
    const int inset = (int) (0.2 * rest);
    // An empty box skips the fit and leaves the logo's previous transform in place.
    if (logoWidth > 0 && rest - 2 * inset > 0)
        logoImage.setTransformToFit (juce::Rectangle<int> (0, inset, logoWidth, rest - 2 * inset).toFloat(),
                                     juce::RectanglePlacement::centred);

    // The square at the right end, reduced by 12 pixels.
    const int cell = juce::jmin (W - logoWidth, H);
    // With a width of 800 and a height of 60, rest is 58, the logo 150 wide and the cell 60, so
    // the button sits at 752, 12 and is 36 by 34.
    settingsButton.setBounds (W - cell + 12, 12, juce::jmax (0, cell - 24), juce::jmax (0, rest - 24));
}

} // namespace ambrel
