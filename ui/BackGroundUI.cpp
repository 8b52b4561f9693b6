#include "ui/BackGroundUI.h"

#include "ui/PngDecodesAhead.h"

#include "platform/StartupTrace.h"

#include "BinaryData.h"

namespace ambrel
{

BackGroundUI::BackGroundUI() { setOpaque (true); }

BackGroundUI::~BackGroundUI() = default;

void BackGroundUI::paint (juce::Graphics& g) { g.drawImageAt (picture, 0, 0); }

void BackGroundUI::resized()
{
    // Stretched, not cropped, when the window is wider or taller than the design. Decoded straight
    // to this component's size: the source is four times a large window's pixels.
    if (getWidth() <= 0 || getHeight() <= 0 || (picture.getWidth() == getWidth() && picture.getHeight() == getHeight()))
        return;

    const platform::StartupPhase phase ("images");
    picture = PngDecodesAhead::takeOrDecode (BinaryData::ZephynePC_GUI_Main_Sample_Bg_png,
                                             (size_t) BinaryData::ZephynePC_GUI_Main_Sample_Bg_pngSize, getWidth(),
                                             getHeight());
    repaint();
}

void BackGroundUI::decodeAhead (PngDecodesAhead& decodes, juce::Rectangle<int> size)
{
    decodes.start (BinaryData::ZephynePC_GUI_Main_Sample_Bg_png,
                   (size_t) BinaryData::ZephynePC_GUI_Main_Sample_Bg_pngSize, size.getWidth(), size.getHeight());
}

} // namespace ambrel
