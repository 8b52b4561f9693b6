#pragma once

#include <juce_events/juce_events.h>

// Writes the lines the engine queues on the audio thread (it may not block there) to standard
// error, twice a second on the message thread (seldom enough not to wake an idle program often),
// and the last ones when it goes.
class DiagnosticsDrain : private juce::Timer
{
public:
    static constexpr int intervalMilliseconds = 500;

    DiagnosticsDrain();
    ~DiagnosticsDrain() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DiagnosticsDrain)
};
