#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace ambrel
{

// The pixel size a PNG or JPEG declares in its header; empty when the data is neither.
juce::Rectangle<int> pictureSize (const void* data, std::size_t size);

// A PNG decoded straight to the size it is shown at, by the program's own decoder. Rows are read
// one at a time and each output pixel is the average of the source area it covers, so the picture
// never exists in memory at its full size (an interlaced one only inside the decoder) and nothing
// goes through the framework's image cache. An ARGB result is premultiplied, a single-channel one
// holds the alpha alone (for pictures drawn as masks in one colour). A size at or above the
// source's is decoded whole and resampled. Invalid when the data does not decode or the size is
// empty. For the program's own, built-in pictures: their chunk checksums are not computed.
juce::Image decodePngAtSize (const void* data, std::size_t size, int width, int height,
                             juce::Image::PixelFormat format = juce::Image::ARGB);

// A built-in PNG decoded whole by the program's own decoder, as the framework's image cache would
// hold it (ARGB premultiplied with transparency, else RGB); its checksums are not computed.
juce::Image decodePngWhole (const void* data, std::size_t size);

} // namespace ambrel
