#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace ambrel
{

// The pixel size a PNG declares in its header; empty when the data is no PNG.
juce::Rectangle<int> pngSize (const void* data, std::size_t size);

// A PNG decoded straight to the size it is shown at. Rows are read one at a time and each output
// pixel is the average of the source area it covers, so the picture never exists in memory at its
// full size and nothing goes through the framework's image cache. An ARGB result is premultiplied,
// a single-channel one holds the alpha alone (for pictures drawn as masks in one colour).
// An interlaced picture, or a size at or above the source's, is decoded whole and resampled.
// Invalid when the data is no PNG or the size is empty. For the program's own, built-in pictures:
// their chunk checksums are not computed.
juce::Image decodePngAtSize (const void* data, std::size_t size, int width, int height,
                             juce::Image::PixelFormat format = juce::Image::ARGB);

} // namespace ambrel
