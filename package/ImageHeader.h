#pragma once
// The pixel size a preview image announces in its header (PNG, JPEG or GIF, the formats the
// application decodes), read before anything decodes it: a decoder allocates what the header
// asks for, and a package may ask for 20000 x 20000.

#include <cstddef>

// False when the bytes are none of those formats or end before the size.
bool readImageHeaderSize (const void* data, std::size_t size, int& width, int& height);
