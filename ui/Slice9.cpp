/*
 * Draws a nine-slice image as a one-colour mask and provides the scale lookups it uses. setImage
 * stores the source and resets the scaled copy, resized marks the copy stale, and paint rebuilds
 * it from the source at the UI scale of the nearest host before composing. The colour used is the
 * overlay colour with its alpha multiplied by the drawable's opacity. composeNineSlice then fills
 * the composed image's alpha shape with that colour. Both scale functions walk up to the nearest
 * UIHost ancestor and give 1.0 without one.
 */
#include "ui/Slice9.h"

#include "ui/UIHost.h"
#include "ui/WindowSizes.h"

namespace ambrel
{

Slice9::Slice9()
    : drawable (std::make_unique<juce::DrawableImage>())
{
    // Transparent black until the owner chooses a colour: a fresh widget draws nothing.
    drawable->setOverlayColour (juce::Colour());
    setBufferedToImage (true);
}

Slice9::~Slice9() = default;

void Slice9::setImage (const juce::Image& source, Insets sourceInsets)
{
    drawable->setImage (source);
    insets = sourceInsets;
    // The unscaled image and insets also serve as the scaled ones, so paint still has something to
    // compose if scaleSlice9Image leaves its outputs untouched because the result would be too
    // small.
    scaledImage = source;
    scaledInsets = sourceInsets;
    needsRescale = true;
}

void Slice9::setOverlayColour (juce::Colour colour) { drawable->setOverlayColour (colour); }

void Slice9::resized()
{
    // The scale comes from the host's reference height, which may differ after a resize, so the
    // scaled copy is rebuilt on the next paint.
    needsRescale = true;
    repaint();
}

void Slice9::paint (juce::Graphics& g)
{
    if (needsRescale)
    {
        // Always from the source, never from an earlier scaled copy.
        scaleSlice9Image (drawable->getImage(), insets, getUIScaleFactor (*this), scaledImage, scaledInsets);
        needsRescale = false;
    }

    const auto overlay = drawable->getOverlayColour();
    // For example, overlay alpha 200 at opacity 0.5 gives 100; jmin keeps an opacity above 1 from
    // exceeding the byte range.
    const auto alpha = juce::jmin (255, juce::roundToInt (overlay.getAlpha() * drawable->getOpacity()));
    g.setColour (overlay.withAlpha ((juce::uint8) alpha));
    composeNineSlice (g, scaledImage, scaledInsets, getWidth(), getHeight());
}

} // namespace ambrel

void scaleSlice9Image (const juce::Image& source, const ambrel::Slice9::Insets& sourceInsets, float scale,
                       juce::Image& output, ambrel::Slice9::Insets& outputInsets)
{
    // Example: a 100 x 60 source with insets 10, 8, 90, 52 at scale 0.5 gives 50 x 30 with insets
    // 5, 4, 45, 26. The borders keep widths of 5 and 4.
    const float scaledWidth = (float) source.getWidth() * scale;
    const float scaledHeight = (float) source.getHeight() * scale;

    // Returning here keeps whatever the outputs held before; Slice9 presets them to the source.
    if (scaledWidth <= 4.0f || scaledHeight <= 4.0f)
        return;

    const int w = (int) scaledWidth;
    const int h = (int) scaledHeight;
    output = source.rescaled (w, h, juce::Graphics::highResamplingQuality);

    outputInsets.left = (int) ((float) sourceInsets.left * scale);
    outputInsets.top = (int) ((float) sourceInsets.top * scale);
    outputInsets.right = w - (int) ((float) (source.getWidth() - sourceInsets.right) * scale);
    outputInsets.bottom = h - (int) ((float) (source.getHeight() - sourceInsets.bottom) * scale);
}

void composeNineSlice (juce::Graphics& g, const juce::Image& image, const ambrel::Slice9::Insets& insets, int width,
                       int height)
{
    // An invalid image counts as 0 x 0, so any positive right or bottom inset sends it to the
    // fallback, where nothing is drawn.
    const int iw = image.isValid() ? image.getWidth() : 0;
    const int ih = image.isValid() ? image.getHeight() : 0;
    const int L = insets.left, T = insets.top, R = insets.right, B = insets.bottom;

    // rb and bb are the right and bottom border sizes, dcw and dch the destination centre, xr and
    // yb where the far borders start. Example: a 30 x 30 image with insets 10, 10, 20, 20 into 100
    // x 50 gives rb 10, bb 10, dcw 80, dch 30, xr 90, yb 40.
    const int rb = iw - R;
    const int bb = ih - B;
    const int dcw = width - L - rb;
    const int dch = height - T - bb;
    const int xr = width - rb;
    const int yb = height - bb;

    if (R - L < 0 || B - T < 0 || xr < 0 || yb < 0 || dch < 0 || dcw < 0 || bb < 0 || rb < 0)
    {
        if (image.isValid())
            g.drawImage (image, 0, 0, width, height, 0, 0, iw, ih, true);
        return;
    }

    if (width <= 0 || height <= 0)
        return;

    // A source centre of zero width or height uses the one column or row at L or T, so the edges
    // and the centre still have something to stretch.
    const int scw = R == L ? 1 : R - L;
    const int sch = B == T ? 1 : B - T;

    // The patches go untinted into a buffer cleared to transparent, at nearest-pixel quality. The
    // buffer is then drawn once at 1:1 in the context's colour, so the context's own resampling
    // setting never touches the patches.
    juce::Image composed (juce::Image::ARGB, width, height, true, juce::NativeImageType());
    {
        juce::Graphics c (composed);
        // Nearest pixels: a stretched patch never blends in its neighbour's border.
        c.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

        struct Patch
        {
            int dx, dy, dw, dh, sx, sy, sw, sh;
        };
        // Each line is one column (left, centre, right), and each entry in it is a row (top,
        // middle, bottom); bottom and right sources start at B and R.
        const Patch patches[] = {
            { 0, 0, L, T, 0, 0, L, T },     { 0, T, L, dch, 0, T, L, sch },     { 0, yb, L, bb, 0, B, L, bb },
            { L, 0, dcw, T, L, 0, scw, T }, { L, T, dcw, dch, L, T, scw, sch }, { L, yb, dcw, bb, L, B, scw, bb },
            { xr, 0, rb, T, R, 0, rb, T },  { xr, T, rb, dch, R, T, rb, sch },  { xr, yb, rb, bb, R, B, rb, bb },
        };

        // Patches with no area are skipped, so for example a left inset of 0 drops the whole left
        // column.
        for (const auto& p : patches)
            if (p.dw > 0 && p.dh > 0 && p.sw > 0 && p.sh > 0)
                c.drawImage (image, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh, false);
    }

    g.drawImage (composed, 0, 0, width, height, 0, 0, width, height, true);
}

float getUIScaleFactor (const juce::Component& component)
{
    // Example: a reference height of 900 against the design height gives 0.5.
    if (auto* host = ambrel::UIHost::findAbove (component))
        return (float) host->getUIReferenceHeight() / (float) getDesignHeight();

    return 1.0f;
}

float getSkinDetailScale (const juce::Component& component)
{
    constexpr float detailReferenceHeight = 840.0f;

    if (auto* host = ambrel::UIHost::findAbove (component))
        return (float) host->getUIReferenceHeight() / detailReferenceHeight;

    return 1.0f;
}
