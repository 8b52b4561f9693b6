#include "platform/LargeBlocks.h"

#include <malloc.h>

namespace platform
{

void mapLargeBlocksSeparately()
{
    // Setting the threshold also stops the allocator from moving it.
    mallopt (M_MMAP_THRESHOLD, 1024 * 1024);
}

} // namespace platform
