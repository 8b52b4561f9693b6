#include "platform/TerminationRequest.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform
{

namespace
{
std::atomic<bool> active { false };

sigset_t terminationSignals()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGTERM);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGHUP);
    return signals;
}

// Blocks the signals in the calling thread, and in every thread it makes from now on. A program
// started from here (a file chooser, a settings lookup) must not inherit them blocked, or it would
// outlive the session's end, deaf to Ctrl+C: a child of fork() unblocks them first.
void holdInThisThread (sigset_t* previous)
{
    static const sigset_t signals = terminationSignals();
    static std::once_flag childrenUnblock;
    std::call_once (childrenUnblock,
                    [] { pthread_atfork (nullptr, nullptr, [] { sigprocmask (SIG_UNBLOCK, &signals, nullptr); }); });
    pthread_sigmask (SIG_BLOCK, &signals, previous);
}

// True when at least one signal was read.
bool drain (int fd)
{
    signalfd_siginfo info;
    bool read = false;
    while (::read (fd, &info, sizeof (info)) == (ssize_t) sizeof (info))
        read = true;
    return read;
}
} // namespace

void TerminationRequest::holdSignals() { holdInThisThread (nullptr); }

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

    holdInThisThread (&previousMask);
    const auto signals = terminationSignals();
    signalFd = ::signalfd (-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0)
    {
        // Unread, held signals would make the program deaf to them: their default action is
        // better than that.
        pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);
        active = false;
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (signalFd, [this] (int) { readPending(); });
    installed = true;
}

TerminationRequest::~TerminationRequest()
{
    if (! installed)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (signalFd);
    drain (signalFd);
    ::close (signalFd);
    signalFd = -1;
    pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    active = false;
}

void TerminationRequest::readPending()
{
    // Several signals before the loop runs count as one request.
    if (drain (signalFd) && onRequest)
        onRequest();
}

} // namespace platform
