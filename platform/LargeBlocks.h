#pragma once

namespace platform
{

// Has blocks of a megabyte and more (decoded images, font faces, audio buffers) mapped one by one,
// so that freeing one gives its memory back to the system at once. Left to itself the allocator
// raises that threshold to the largest block freed so far: after the font faces' temporary copies
// the decoded images would land in the heap, whose freed middle it never gives back.
void mapLargeBlocksSeparately();

} // namespace platform
