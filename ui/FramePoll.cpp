/*
 * Runs a poll callback from the window's vertical-blank callbacks, at most once per interval.
 */
#include "ui/FramePoll.h"

namespace ambrel
{

FramePoll::FramePoll (juce::Component& shownIn, double intervalMs, std::function<void()> poll)
    : interval (intervalMs)
    , callback (std::move (poll))
    , attachment (&shownIn, [this] { refresh (juce::Time::getMillisecondCounterHiRes()); })
{
}

void FramePoll::refresh (double nowMs)
{
    if (nowMs < nextDue)
        return;

    // With interval 41 and 41 due, a refresh at 50 makes 82 due, and a refresh at 200 makes 241
    // due.
    nextDue = nowMs - nextDue < interval ? nextDue + interval : nowMs + interval;
    if (callback)
        callback();
}

} // namespace ambrel
