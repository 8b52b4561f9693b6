// What a voice change costs the program's message thread. The program runs in the client mode on
// a machine of its own (virtual display, fresh HOME, JACK's dummy device), its receiver connected
// from the OSC page as a user connects it. Each round sends C commands "/VOICE1" to "/VOICE9" in
// turn, each one another package, as fast as the receiver reads them (C at most the receiver's
// queue, so none is dropped), and waits until the message thread is back at its idle rate. Per
// round: the message thread's run time over the round (from /proc, to the nanosecond) less what
// it spends idle in as long (measured before), per command (busy_ms_per_change), and the time
// from the first command sent to the thread being idle again, per command (wall_ms_per_change).
// Medians over the rounds. The drop lines the program wrote, if any, are shown.
//
//   voice_change_bench [--rounds N] [--commands C]     (5, 200)

#include "services/ZephyneOSCReciever.h"

#include "tests/support/OscDatagrams.h"
#include "tests/support/RemoteControlProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// The run time of the program's message thread (its first thread) in seconds.
double messageThreadSeconds (pid_t pid)
{
    const auto id = std::to_string (pid);
    unsigned long long nanoseconds = 0;
    std::ifstream ("/proc/" + id + "/task/" + id + "/schedstat") >> nanoseconds;
    return (double) nanoseconds / 1e9;
}

// The message thread's share of a core over a while.
double shareOver (pid_t pid, int milliseconds)
{
    const auto before = messageThreadSeconds (pid);
    const auto start = Clock::now();
    juce::Thread::sleep (milliseconds);
    return (messageThreadSeconds (pid) - before) / secondsSince (start);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    int rounds = 5;
    int commands = 200;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--rounds")
            rounds = std::max (1, std::atoi (argv[i + 1]));
        else if (option == "--commands")
            commands = std::clamp (std::atoi (argv[i + 1]), 1, ambrel::ZephyneOSCReciever::commandQueueCapacity);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    ClientModeProgram program;
    if (! program.isReady())
    {
        std::fprintf (stderr, "voice_change_bench: needs Xvfb and jackd (scripts/install-deps installs them)\n");
        return 1;
    }
    if (! program.start())
    {
        std::fprintf (stderr, "voice_change_bench: no window\n%s\n", program.parlune->output().toRawUTF8());
        return 1;
    }
    if (const auto connected = connectFromOscPage (program.machine.x, program.window, program.port); ! connected)
    {
        std::fprintf (stderr, "voice_change_bench: %s\n", connected.message());
        return 1;
    }

    const auto pid = program.parlune->getPid();
    // Whatever the start left to do (the first engine, pictures) ends first.
    juce::Thread::sleep (3000);
    const double idle = std::min ({ shareOver (pid, 1000), shareOver (pid, 1000), shareOver (pid, 1000) });

    juce::DatagramSocket sender;
    std::vector<double> busy, wall;
    size_t sent = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto before = messageThreadSeconds (pid);
        const auto start = Clock::now();
        std::vector<std::string> datagrams;
        for (int i = 0; i < commands; ++i, ++sent)
            datagrams.push_back (oscMessage (("/VOICE" + std::to_string (1 + sent % 9)).c_str()));
        // In groups the socket's queue holds, each read before the next goes.
        if (! sendAllRead (sender, program.port, datagrams))
            std::fprintf (stderr, "voice_change_bench: the receiver did not read the commands\n");

        // Done once two windows of 200 ms in a row run near the idle rate.
        constexpr int windowMs = 200;
        double lastBusy = 0;
        for (int quiet = 0; quiet < 2 && secondsSince (start) < 120.0;)
        {
            const auto windowStart = secondsSince (start);
            const auto share = shareOver (pid, windowMs);
            if (share < idle + 0.05)
                ++quiet;
            else
            {
                quiet = 0;
                lastBusy = windowStart + windowMs / 1000.0;
            }
        }
        const auto elapsed = secondsSince (start);
        busy.push_back ((messageThreadSeconds (pid) - before - idle * elapsed) * 1000.0 / commands);
        wall.push_back (lastBusy * 1000.0 / commands);
        std::printf ("round %d: busy %.2f ms, wall %.2f ms per change\n", round + 1, busy.back(), wall.back());
    }

    for (const auto& line : juce::StringArray::fromLines (program.parlune->output()))
        if (line.startsWith ("OSC:"))
            std::printf ("%s\n", line.toRawUTF8());

    std::printf ("summary idle_message_thread_share=%.3f busy_ms_per_change=%.2f wall_ms_per_change=%.2f\n", idle,
                 median (busy), median (wall));
    program.parlune->signal (SIGTERM);
    program.parlune->waitForExit();
    return 0;
}
