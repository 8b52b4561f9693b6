/*
 * Keeps a source with two derived copies: one resampled to the last size asked for, and one tinted
 * from that. Each call rebuilds only the copy whose size, source or colour no longer matches.
 */
#include "ui/ScaledImage.h"

namespace ambrel
{

void ScaledImage::setImage (const juce::Image& newSource)
{
    source = newSource;
    // Both copies came from the old source, so the next call rebuilds them.
    scaled = {};
    tinted = {};
}

const juce::Image& ScaledImage::scaledTo (int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
    {
        scaled = {};
        return scaled;
    }

    if (! scaled.isValid() || scaled.getWidth() != width || scaled.getHeight() != height)
    {
        // At the source's own size the source is shared rather than resampled.
        scaled = (width == source.getWidth() && height == source.getHeight())
                     ? source
                     : source.rescaled (width, height, juce::Graphics::highResamplingQuality);
        // The tinted copy was made from the previous scaled copy.
        tinted = {};
    }

    return scaled;
}

juce::Rectangle<int> ScaledImage::fittedArea (juce::Rectangle<int> box) const
{
    if (! source.isValid() || box.isEmpty())
        return {};

    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .appliedTo (source.getBounds().toFloat(), box.toFloat())
        .getSmallestIntegerContainer()
        .getIntersection (box);
}

const juce::Image& ScaledImage::tintedTo (int width, int height, juce::Colour colour)
{
    const auto& copy = scaledTo (width, height);
    if (! copy.isValid())
    {
        tinted = {};
        return tinted;
    }

    if (! tinted.isValid() || tint != colour || tinted.getBounds() != copy.getBounds())
    {
        tinted = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (tinted);
        g.setColour (colour);
        // Filling the alpha with the current colour keeps only the copy's shape.
        g.drawImageAt (copy, 0, 0, true);
        tint = colour;
    }

    return tinted;
}

} // namespace ambrel
