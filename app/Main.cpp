#include "app/ZephynePCApplication.h"

#include "platform/LargeBlocks.h"
#include "platform/TerminationRequest.h"

namespace
{
// Before the fonts and images are loaded.
const bool largeBlocksMapped = (platform::mapLargeBlocksSeparately(), true);
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (ZephynePCApplication)

int main (int argc, char* argv[])
{
    // Before any thread exists, so that every thread inherits the block: a termination signal
    // waits until the application reads it, and is never taken by the framework's own handler or
    // the default action meanwhile.
    platform::TerminationRequest::holdSignals();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
