#include "app/ZephynePCApplication.h"

#include "audio/DeviceScansAhead.h"

#include "platform/LargeBlocks.h"

namespace
{
// Before the fonts and images are loaded.
const bool largeBlocksMapped = (platform::mapLargeBlocksSeparately(), true);
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (ZephynePCApplication)

int main (int argc, char* argv[])
{
    // Listing the audio devices takes a while (JACK's first client reads the server's whole port
    // table); it runs on worker threads beside the framework's own start, until the audio service
    // takes the list.
    const ambrel::DeviceScansAhead deviceScans;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
