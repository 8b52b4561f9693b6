/*
 * Shared panel helpers compute the frame and content rectangles of a panel, set up the frame
 * images, and set fonts, cursors and drawables only when needed. They also load embedded PNGs
 * through a cache that decodeSmallPicturesAhead can fill beforehand.
 */
#include "ui/PanelLayout.h"

#include "ui/DownscaledPng.h"
#include "ui/PngDecodesAhead.h"
#include "ui/SkinPalette.h"

#include "platform/StartupTrace.h"

#include "BinaryData.h"

namespace ambrel
{

HudPanelArea hudPanelArea (int width, int height)
{
    HudPanelArea area;
    // For a height of 720, m1 is 30 and the frame is 660 high. m2 is then 45, which leaves 570 for
    // the content.
    const int m1 = (int) ((float) height * 0.0139f * 3.0f);
    area.frame = juce::Rectangle<int> (0, 0, width, height).reduced (m1);
    const int m2 = (int) ((float) area.frame.getHeight() * 0.0139f * 5.0f);
    area.content = area.frame.reduced (m2);
    return area;
}

void setUpHudPanelFrame (Slice9& frame)
{
    frame.setImage (embeddedImage (BinaryData::hud_panel_slice9_l205_t190_r225_b240_png,
                                   BinaryData::hud_panel_slice9_l205_t190_r225_b240_pngSize),
                    { 205, 190, 225, 240 });
    frame.setOverlayColour (skin::accentBlue);
}

void setUpValueFrame (Slice9& frame)
{
    frame.setImage (embeddedImage (BinaryData::button_small_default_slice9_l20_t20_r24_b24_png,
                                   BinaryData::button_small_default_slice9_l20_t20_r24_b24_pngSize),
                    { 20, 20, 24, 24 });
    frame.setOverlayColour (skin::accentBlue);
}

void setLabelFont (juce::Label& label, float height, bool bold)
{
    auto font = label.getFont().withHeight (height);
    if (bold)
        font = font.boldened();

    // Called from resized, so an unchanged font costs no repaint.
    if (font != label.getFont())
    {
        label.setFont (font);
        label.repaint();
    }
}

void fitDrawable (juce::Drawable& drawable, juce::Rectangle<int> box)
{
    // setTransformToFit is skipped for a zero or negative size.
    if (box.getWidth() > 0 && box.getHeight() > 0)
        drawable.setTransformToFit (box.toFloat(), juce::RectanglePlacement::centred);
}

juce::MouseCursor controlCursor (bool enabled)
{
    return enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

juce::Image embeddedImage (const char* data, int size)
{
    // The load is timed under the images phase of the startup trace.
    const platform::StartupPhase phase ("images");
    // takeOrCache returns an image decoded ahead for these bytes when there is one, and otherwise
    // decodes it and caches it.
    return PngDecodesAhead::takeOrCache (data, (size_t) size);
}

void decodeSmallPicturesAhead (PngDecodesAhead& decodes)
{
    // Larger pictures are decoded at the size they are shown, by those who show them.
    constexpr int largestPixels = 256 * 1024;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        const auto pixels = pictureSize (data, (size_t) size);
        // Resources whose picture size can't be read come out empty and are skipped. The 64-bit
        // product keeps a very large width times height from overflowing.
        if (! pixels.isEmpty() && (juce::int64) pixels.getWidth() * pixels.getHeight() <= largestPixels)
            decodes.startWhole (data, (size_t) size);
    }
}

} // namespace ambrel
