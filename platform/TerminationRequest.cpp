#include "platform/TerminationRequest.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform
{

namespace
{
// Written only by the signal handler (a single byte, async-signal-safe), read on the message thread.
int pipeFds[2] { -1, -1 };
std::atomic<bool> active { false };
struct sigaction previousTerm
{
}, previousInt {};

void handleSignal (int)
{
    auto savedErrno = errno;
    char byte = 1;
    [[maybe_unused]] auto written = ::write (pipeFds[1], &byte, 1);
    errno = savedErrno;
}
}

TerminationRequest::TerminationRequest (std::function<void()> callback)
    : onRequest (std::move (callback))
{
    jassert (juce::MessageManager::getInstanceWithoutCreating() != nullptr);

    bool expected = false;
    if (! active.compare_exchange_strong (expected, true))
    {
        jassertfalse; // only one handler per process
        return;
    }

    if (::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        active = false;
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [this] (int fd) { readPending (fd); });

    struct sigaction action
    {
    };
    action.sa_handler = handleSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, &previousTerm);
    sigaction (SIGINT, &action, &previousInt);

    installed = true;
}

TerminationRequest::~TerminationRequest()
{
    if (! installed)
        return;

    sigaction (SIGTERM, &previousTerm, nullptr);
    sigaction (SIGINT, &previousInt, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
    active = false;
}

void TerminationRequest::readPending (int fd)
{
    char buffer[64];
    bool requested = false;

    while (::read (fd, buffer, sizeof (buffer)) > 0)
        requested = true;

    // Several signals before the loop runs count as one request.
    if (requested && onRequest)
        onRequest();
}

} // namespace platform
