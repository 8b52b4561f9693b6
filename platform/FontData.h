#pragma once

#include <cstddef>

namespace platform
{

// True when the bytes hold a font face the font layer can load with a character map.
// The framework's font loader does not survive data that is not a font, so every font
// read from disk is checked here first.
bool isLoadableFontData (const void* data, std::size_t size);

} // namespace platform
