#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ambrel
{

// A picture drawn often at one size: resampled once, in high quality, for the size it is shown at,
// so that each paint copies pixels at 1:1 rather than resampling the source again. A new copy is
// made only when the size or the source changes.
class ScaledImage
{
public:
    void setImage (const juce::Image& newSource);
    const juce::Image& getImage() const noexcept { return source; }

    // The source resampled to the size; invalid while the source or the size is empty.
    const juce::Image& scaledTo (int width, int height);

    // Where the source goes when it fills the box's width or height with its proportions kept,
    // centred.
    juce::Rectangle<int> fittedArea (juce::Rectangle<int> box) const;

    // The alpha of the copy at the size, filled with one colour.
    const juce::Image& tintedTo (int width, int height, juce::Colour colour);

private:
    juce::Image source, scaled, tinted;
    juce::Colour tint;
};

} // namespace ambrel
