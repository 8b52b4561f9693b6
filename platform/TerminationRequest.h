#pragma once

#include <functional>

#include <signal.h>

namespace platform
{

// Turns SIGTERM, SIGINT and SIGHUP (a closed terminal) into one call of onRequest on the message
// thread, so that a request from the session or the terminal ends the run like the quit command
// (settings saved). The signals never run a handler: they stay blocked and are read from a signal
// descriptor in the message loop. A process holds them from its first line (holdSignals, before
// any thread exists, so that every thread inherits the block); one that comes before the request
// handling exists waits, pending, and is read as soon as it does. One instance at a time.
class TerminationRequest
{
public:
    // Blocks the three signals in the calling thread and in every thread it starts later; a
    // process forked from any of them gets them unblocked.
    static void holdSignals();

    explicit TerminationRequest (std::function<void()> onRequest);
    // The thread's signal mask comes back as it was; a signal that came meanwhile is dropped.
    ~TerminationRequest();

    TerminationRequest (const TerminationRequest&) = delete;
    TerminationRequest& operator= (const TerminationRequest&) = delete;

    bool isInstalled() const noexcept { return installed; }

private:
    void readPending();

    std::function<void()> onRequest;
    int signalFd = -1;
    sigset_t previousMask {};
    bool installed = false;
};

} // namespace platform
