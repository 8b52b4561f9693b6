#include "platform/EventLoopWakeup.h"

#include <juce_events/juce_events.h>

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{

EventLoopWakeup::EventLoopWakeup (std::function<void()> callback)
    : onWake (std::move (callback))
{
    jassert (juce::MessageManager::getInstanceWithoutCreating() != nullptr);

    descriptor = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int) { readPending(); });
}

EventLoopWakeup::~EventLoopWakeup()
{
    if (descriptor < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (descriptor);
    ::close (descriptor);
}

void EventLoopWakeup::wake() noexcept
{
    if (descriptor < 0)
        return;

    // Adds to the counter; only a counter at its maximum refuses, and that is awake already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (descriptor, &one, sizeof (one));
}

void EventLoopWakeup::readPending()
{
    // Reading clears the counter: every wake so far is answered by this one call.
    std::uint64_t count = 0;
    if (::read (descriptor, &count, sizeof (count)) == (ssize_t) sizeof (count) && onWake)
        onWake();
}

} // namespace platform
