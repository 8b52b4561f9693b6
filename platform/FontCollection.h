#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{

// A font collection (.ttc, .otc) holds several faces in one file, sharing tables between them.
// The font layer loads only the first face of font data, so a face is made into a font file of
// its own: its table directory, then each of its tables.

// Number of faces in a collection; 0 when the data is not a collection.
int collectionFaceCount (const void* data, std::size_t size);

// The face at the index as a single-face font; empty when the data is not a collection, has no
// such face, or a table lies outside the data.
juce::MemoryBlock extractCollectionFace (const void* data, std::size_t size, int faceIndex);

} // namespace platform
