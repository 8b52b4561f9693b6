#include "app/ZephynePCApplication.h"

#include "platform/LargeBlocks.h"

namespace
{
// Before the fonts and images are loaded.
const bool largeBlocksMapped = (platform::mapLargeBlocksSeparately(), true);
} // namespace

START_JUCE_APPLICATION (ZephynePCApplication)
