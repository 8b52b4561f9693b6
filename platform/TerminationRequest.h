#pragma once

#include <functional>

namespace platform
{

// Turns SIGTERM and SIGINT into one call of onRequest on the message thread, so that a
// request from the session or the terminal ends the run like the quit command (settings saved).
// One instance at a time; the previous signal handlers come back when it is destroyed.
class TerminationRequest
{
public:
    explicit TerminationRequest (std::function<void()> onRequest);
    ~TerminationRequest();

    TerminationRequest (const TerminationRequest&) = delete;
    TerminationRequest& operator= (const TerminationRequest&) = delete;

    bool isInstalled() const noexcept { return installed; }

private:
    void readPending (int fd);

    std::function<void()> onRequest;
    bool installed = false;
};

} // namespace platform
