#include "ui/BackGroundUI.h"

#include "BinaryData.h"

namespace ambrel
{

BackGroundUI::BackGroundUI()
{
    image.setImage (juce::ImageCache::getFromMemory (BinaryData::ZephynePC_GUI_Main_Sample_Bg_png,
                                                     BinaryData::ZephynePC_GUI_Main_Sample_Bg_pngSize));
    addAndMakeVisible (image);
    setOpaque (true);
    setBufferedToImage (true);
}

BackGroundUI::~BackGroundUI() = default;

void BackGroundUI::resized()
{
    // Stretched, not cropped, when the window is wider or taller than the design.
    if (getWidth() > 0 && getHeight() > 0)
        image.setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

} // namespace ambrel
