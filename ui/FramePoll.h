#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ambrel
{

// Calls a function about every interval, on the refreshes of the window a component is shown in.
// The window refreshes at the display's rate all the time it is shown, so polling there costs no
// wake-up of its own: a timer per widget woke the whole program some 24 times a second each, most
// of an idle window's cost. Nothing is polled while the component is in no window.
class FramePoll
{
public:
    FramePoll (juce::Component& shownIn, double intervalMs, std::function<void()> poll);

    // One refresh at a time in milliseconds: polls once an interval has passed since the last poll
    // was due, so that the polls keep the interval on average between refreshes that do not divide
    // it; after a longer gap the next one is due an interval later.
    void refresh (double nowMs);

private:
    double interval;
    double nextDue = 0.0;
    std::function<void()> callback;
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramePoll)
};

} // namespace ambrel
