#pragma once
// The pixel size a preview image announces in its header, read before anything decodes it: a
// decoder allocates what the header asks for, and a package may ask for 20000 x 20000. PNG and
// JPEG only, the formats the program decodes (PictureRows); anything else, GIF included, is
// refused like any image without a readable header.

#include <cstddef>

// False when the bytes are neither format or end before the size.
bool readImageHeaderSize (const void* data, std::size_t size, int& width, int& height);
