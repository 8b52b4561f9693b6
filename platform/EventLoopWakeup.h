#pragma once

#include <functional>

namespace platform
{

// A wake-up of the message loop that is no message: wake(), from any thread, makes onWake run on
// the message thread when the loop next looks at its descriptors. The loop drains its message
// queue whole, messages posted meanwhile included, before it looks at any other descriptor; a
// message that posts itself again therefore holds up input, window events and signals, while
// work that goes on through a wake-up takes turns with them: onWake runs at most once per turn of
// the loop, and wakes before it runs count as one. Made and destroyed on the message thread.
class EventLoopWakeup
{
public:
    explicit EventLoopWakeup (std::function<void()> onWake);
    ~EventLoopWakeup();

    EventLoopWakeup (const EventLoopWakeup&) = delete;
    EventLoopWakeup& operator= (const EventLoopWakeup&) = delete;

    void wake() noexcept;

    bool isInstalled() const noexcept { return descriptor >= 0; }

private:
    void readPending();

    std::function<void()> onWake;
    int descriptor = -1;
};

} // namespace platform
