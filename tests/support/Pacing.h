#pragma once
// The deadline that waits in tests allow, and the message loop run for a while; free of the test
// framework, so that the benchmarks' helpers share them.

#include <juce_events/juce_events.h>

namespace testsupport
{

// Long enough for a sanitized build on a loaded two-core machine.
inline constexpr int generousMs = 60000;

// For a window of the program, which first has to start: a sanitized program on a machine with far
// more work than cores has taken a minute and a half.
inline constexpr int programStartMs = 3 * generousMs;

// Runs the message loop for a while: for what must not happen meanwhile, or to let what has been
// posted run; never to wait for something that takes time (see Waiting.h).
inline void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

} // namespace testsupport
