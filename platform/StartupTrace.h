#pragma once

#include <chrono>

namespace platform
{

// Where a start goes. With PARLUNE_TRACE_STARTUP=1 in the environment the program prints, once the
// main window has been painted and the signal path wired for the first time, one line per
// start-up phase on standard error, in the order the phases first ended:
//
//     startup: <phase> <milliseconds> ms, done <milliseconds> ms after start
//
// the first figure being the phase's own time summed over its parts (a phase inside another
// counts only in the inner one), the second when its last part ended; a last line "total" gives
// the time both ends were reached. Message thread only.
class StartupTrace
{
public:
    static bool isEnabled();
    static double millisecondsSinceStart();

    // The two ends of a start; the lines are printed when both are reached.
    static void firstPaintDone();
    static void signalPathWired();

private:
    friend class StartupPhase;
    static void add (const char* phase, double ownMilliseconds);
};

// Times one part of a phase for as long as it lives.
class StartupPhase
{
public:
    explicit StartupPhase (const char* phase);
    ~StartupPhase();

    StartupPhase (const StartupPhase&) = delete;
    StartupPhase& operator= (const StartupPhase&) = delete;

private:
    const char* name;
    std::chrono::steady_clock::time_point start;
    double nestedMilliseconds = 0.0;
    StartupPhase* outer = nullptr;
};

} // namespace platform
