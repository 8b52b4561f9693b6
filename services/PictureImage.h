#pragma once
// Pictures as framework images, decoded by the program's own decoder (package/PictureRows) and
// never by the framework's, which does not survive every broken picture: package pictures come
// from anyone. The package library and the skin both decode through here.

#include "package/PictureRows.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace ambrel
{

// The PNG or JPEG whole, as the framework's decoders would make it: ARGB, premultiplied, when the
// picture has transparency, else RGB. Invalid when the bytes do not decode under the options.
juce::Image decodePictureImage (const void* data, std::size_t size, const orvik::PictureRows::Options& options);

} // namespace ambrel
