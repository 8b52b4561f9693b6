#pragma once

#include <juce_events/juce_events.h>

// Writes the lines the engine queues on the audio thread (it may not block there) to standard
// error, a few times a second on the message thread, and the last ones when it goes.
class DiagnosticsDrain : private juce::Timer
{
public:
    static constexpr int intervalMilliseconds = 200;

    DiagnosticsDrain();
    ~DiagnosticsDrain() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DiagnosticsDrain)
};
