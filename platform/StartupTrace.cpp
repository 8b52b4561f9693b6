/*
 * Times named startup phases when PARLUNE_TRACE_STARTUP is "1". StartupPhase objects link into a
 * stack through innermost, and each records its time minus that of the phases nested in it. The
 * trace is written to stderr once, after both the signal path is wired and the first paint is
 * done, in either order; after that, new phases record nothing.
 */
#include "platform/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform
{

namespace
{
using Clock = std::chrono::steady_clock;

// Set before main runs: the trace counts from the program's start, not from the first phase.
const Clock::time_point programStart = Clock::now();

// Time spent directly in the phase, summed over every entry with the same name; doneAt is when it
// last finished.
struct Phase
{
    std::string name;
    double ownMilliseconds = 0.0;
    double doneAt = 0.0;
};

struct Trace
{
    bool enabled = false;
    bool printed = false;
    bool wired = false;
    bool painted = false;
    std::vector<Phase> phases;
    StartupPhase* innermost = nullptr;

    void printWhenComplete()
    {
        // Both events are needed, and whichever comes second prints.
        if (printed || ! wired || ! painted)
            return;

        printed = true;

        // One write, so that a reader never sees half of the lines.
        std::string lines;
        const auto add = [&lines] (const std::string& name, double own, double doneAt)
        {
            char line[256];
            std::snprintf (line, sizeof (line), "startup: %s %.1f ms, done %.1f ms after start\n", name.c_str(), own,
                           doneAt);
            lines += line;
        };
        for (const auto& phase : phases)
            add (phase.name, phase.ownMilliseconds, phase.doneAt);
        const auto now = StartupTrace::millisecondsSinceStart();
        // The total line gives the time since start for both figures.
        add ("total", now, now);
        std::fputs (lines.c_str(), stderr);
        std::fflush (stderr);
    }
};

Trace& trace()
{
    // The environment is read once, on the first call.
    static Trace t = []
    {
        Trace made;
        const char* value = std::getenv ("PARLUNE_TRACE_STARTUP");
        made.enabled = value != nullptr && std::strcmp (value, "1") == 0;
        return made;
    }();
    return t;
}

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}
} // namespace

bool StartupTrace::isEnabled() { return trace().enabled; }

double StartupTrace::millisecondsSinceStart() { return millisecondsBetween (programStart, Clock::now()); }

void StartupTrace::add (const char* name, double ownMilliseconds)
{
    auto& t = trace();
    if (t.printed)
        return;

    Phase* phase = nullptr;
    // Entries with the same name merge: "fonts" taking 3 ms and then 2 ms gives 5 ms, done at the
    // second finish.
    for (auto& p : t.phases)
        if (p.name == name)
            phase = &p;

    if (phase == nullptr)
        phase = &t.phases.emplace_back (Phase { name });

    phase->ownMilliseconds += ownMilliseconds;
    phase->doneAt = millisecondsSinceStart();
}

void StartupTrace::firstPaintDone()
{
    auto& t = trace();
    if (! t.enabled)
        return;

    t.painted = true;
    t.printWhenComplete();
}

void StartupTrace::signalPathWired()
{
    auto& t = trace();
    if (! t.enabled)
        return;

    t.wired = true;
    t.printWhenComplete();
}

StartupPhase::StartupPhase (const char* phase)
    : name (phase)
{
    auto& t = trace();
    if (! t.enabled || t.printed)
        return;

    // Phases must end in the reverse order of their start, as scoped objects do.
    outer = t.innermost;
    t.innermost = this;
    start = Clock::now();
}

StartupPhase::~StartupPhase()
{
    auto& t = trace();
    // A phase that is not innermost records nothing: one begun while tracing was off or already
    // printed, or one ended out of order.
    if (! t.enabled || t.printed || t.innermost != this)
        return;

    // An outer phase of 10 ms holding a 4 ms inner one records 6 ms as its own, and the inner one
    // records 4 ms.
    const double total = millisecondsBetween (start, Clock::now());
    t.innermost = outer;
    if (outer != nullptr)
        outer->nestedMilliseconds += total;

    StartupTrace::add (name, total - nestedMilliseconds);
}

} // namespace platform
