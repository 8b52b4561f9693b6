#include "ui/BackGroundUI.h"

#include "platform/StartupTrace.h"

#include "BinaryData.h"

namespace ambrel
{

BackGroundUI::BackGroundUI() { setOpaque (true); }

BackGroundUI::~BackGroundUI() = default;

void BackGroundUI::paint (juce::Graphics& g) { g.drawImageAt (picture, 0, 0); }

void BackGroundUI::resized()
{
    // Stretched, not cropped, when the window is wider or taller than the design. Only the copy
    // at the window's size is kept: the decoded source is four times a large window's pixels,
    // and the image cache holds it for a moment after a resize in case another follows.
    if (getWidth() <= 0 || getHeight() <= 0 || (picture.getWidth() == getWidth() && picture.getHeight() == getHeight()))
        return;

    const platform::StartupPhase phase ("images");
    const auto source = juce::ImageCache::getFromMemory (BinaryData::ZephynePC_GUI_Main_Sample_Bg_png,
                                                         BinaryData::ZephynePC_GUI_Main_Sample_Bg_pngSize);
    picture = source.rescaled (getWidth(), getHeight(), juce::Graphics::highResamplingQuality);
    repaint();
}

} // namespace ambrel
