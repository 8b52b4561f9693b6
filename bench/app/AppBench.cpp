// How quickly the program comes up and how little it costs while it runs, under a virtual display
// of its own with a fresh HOME on JACK's dummy device:
//
// - the time from starting the process to its window being mapped, for a first start (which
//   writes out the built-in voice models) and for later starts, and for comparison the same for
//   a bare framework window (build/bench/bare_window) built by the same tree;
// - the CPU the program uses over 10 s of idle running with speech moving its meters and the
//   first voice model converting it, as a share of one core, and its resident memory then:
//   the whole (rss_mb), and the program's own (own_rss_mb), without the JACK server's shared
//   segments. The JACK client library maps and locks the server's segment into every client, and
//   its size follows the server's port count, not the program (some 105 MB with jackd's default).
//
//   app_bench [--starts N] [--idle-seconds S]     (3, 10)

#include "tests/support/ApplicationProcess.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/MonoWav.h"
#include "tests/support/VirtualDisplay.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Starts the program and answers the time until its window is mapped (negative: never).
double startAndWaitForWindow (XSession& x, std::unique_ptr<ApplicationProcess>& process, const juce::File& program,
                              const std::string& title, unsigned long& window)
{
    const auto start = Clock::now();
    process = std::make_unique<ApplicationProcess> (program);
    window = x.waitForWindow (title, 60000);
    return window != 0 ? millisecondsSince (start) : -1.0;
}

void stopProgram (std::unique_ptr<ApplicationProcess>& process)
{
    process->signal (SIGTERM);
    process->waitForExit (30000);
    process.reset();
}

double median (std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// User and system time of a process in seconds, from /proc.
double cpuSeconds (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    std::getline (stat, line);
    // The command name may hold blanks: fields are counted after its closing parenthesis.
    std::istringstream fields (line.substr (line.rfind (')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            user = std::stoull (field);
        if (i == 15)
            system = std::stoull (field);
    }
    return (double) (user + system) / (double) sysconf (_SC_CLK_TCK);
}

double residentMegabytes (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return -1.0;
}

// Resident memory of the JACK server's shared segments (/dev/shm/jack-*) mapped into the process.
double jackSharedMegabytes (pid_t pid)
{
    std::ifstream smaps ("/proc/" + std::to_string (pid) + "/smaps");
    std::string line;
    bool jackMapping = false;
    double kilobytes = 0;
    while (std::getline (smaps, line))
    {
        // Mapping lines start with an address range; the fields below them with a name and a colon.
        if (! line.empty() && std::isxdigit ((unsigned char) line[0]) && line.find (':') > line.find ('-'))
            jackMapping = line.find (" /dev/shm/jack") != std::string::npos;
        else if (jackMapping && line.rfind ("Rss:", 0) == 0)
            kilobytes += std::stod (line.substr (4));
    }
    return kilobytes / 1024.0;
}

std::vector<float> readSpeech()
{
    const auto samples = testsupport::readMono16 (std::filesystem::path (PARLUNE_BINARY_DIR)
                                                  / "tests/fixtures/speech_low_44100.wav");
    return { samples.begin(), samples.end() };
}

// Speech into the voice and background inputs for as long as it lives.
struct Speech
{
    explicit Speech (const std::vector<float>& samples)
        : client (samples, 0)
    {
        playing = client.isActive() && client.connectPorts (client.voicePort(), "JUCEJack:in_1")
                  && client.connectPorts (client.voicePort(), "JUCEJack:in_3")
                  && client.connectPorts (client.voicePort(), "JUCEJack:in_4");
    }

    JackVoiceClient client;
    bool playing = false;
};

// The process's CPU time over the period as a share of one core, after a moment to settle.
double idleShare (pid_t pid, int seconds)
{
    juce::Thread::sleep (2000);
    const double before = cpuSeconds (pid);
    const auto start = Clock::now();
    juce::Thread::sleep (seconds * 1000);
    return (cpuSeconds (pid) - before) / (millisecondsSince (start) / 1000.0);
}

bool typeKeys (unsigned long window, const std::string& keys)
{
    return run ({ "xdotool", "windowfocus", "--sync", std::to_string (window) }) == 0
           && run ({ "xdotool", "key", "--clearmodifiers", keys }) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    int starts = 3;
    int idleSeconds = 10;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--starts")
            starts = std::max (1, std::atoi (argv[i + 1]));
        else if (option == "--idle-seconds")
            idleSeconds = std::max (1, std::atoi (argv[i + 1]));
    }

    juce::ScopedJuceInitialiser_GUI framework;

    VirtualDisplay display;
    XSession x;
    ScopedHome home;
    JackDummyServer jack;
    ScopedEnvironment noUpdateCheck ("PARLUNE_UPDATE_URL", "");
    ScopedEnvironment locale ("LC_ALL", "en_US.UTF-8");
    if (! display.isRunning() || ! x.isOpen() || ! jack.isRunning())
    {
        std::fprintf (stderr, "app_bench: needs Xvfb and jackd (scripts/install-deps installs them)\n");
        return 1;
    }

    const auto parlune = applicationExecutable();
    const auto bare = juce::File (PARLUNE_BINARY_DIR).getChildFile ("bench/bare_window");
    std::unique_ptr<ApplicationProcess> process;
    unsigned long window = 0;

    // The bare window first: the framework's own cost of a window on this machine.
    std::vector<double> bareTimes;
    for (int i = 0; i < starts; ++i)
    {
        bareTimes.push_back (startAndWaitForWindow (x, process, bare, "Bare Window", window));
        stopProgram (process);
    }

    // The first start writes out the built-in packages; the dummy device is stored beforehand.
    writeSettingsSections (
        home.folder.getChildFile (".config/Parlune/Parlune.settings"),
        { { "AudioDeviceSetup", jackDeviceSetupText() }, { "AudioRoutingSetup", jackRoutingText() } });
    const auto speechSamples = readSpeech();
    const double firstStart = startAndWaitForWindow (x, process, parlune, "Parlune", window);
    if (firstStart < 0)
    {
        std::fprintf (stderr, "app_bench: Parlune did not show its window:\n%s\n", process->output().toRawUTF8());
        return 1;
    }

    // No voice model chosen yet: the meters move, nothing converts.
    double idleWithoutModel = 0;
    bool speaking = false;
    {
        Speech speech (speechSamples);
        speaking = speech.playing;
        idleWithoutModel = idleShare (process->getPid(), idleSeconds);
    }
    typeKeys (window, "ctrl+1");
    juce::Thread::sleep (500);
    stopProgram (process);

    // Later starts bring the first model back.
    std::vector<double> startTimes;
    for (int i = 0; i < starts; ++i)
    {
        startTimes.push_back (startAndWaitForWindow (x, process, parlune, "Parlune", window));
        if (i + 1 < starts)
            stopProgram (process);
    }

    double idleCpu = 0;
    {
        Speech speech (speechSamples);
        speaking = speaking && speech.playing;
        idleCpu = idleShare (process->getPid(), idleSeconds);
    }
    const double rss = residentMegabytes (process->getPid());
    const double ownRss = rss - jackSharedMegabytes (process->getPid());
    stopProgram (process);

    std::printf ("bare window start: median %.0f ms of %d\n", median (bareTimes), starts);
    for (auto t : bareTimes)
        std::printf ("  bare %.0f ms\n", t);
    std::printf ("Parlune first start: %.0f ms (writes out the built-in voice models)\n", firstStart);
    for (auto t : startTimes)
        std::printf ("  later start %.0f ms\n", t);
    if (! speaking)
        std::printf ("(no speech: the JACK client could not play into the program)\n");
    std::printf ("Parlune idle for %d s with speech, no model: %.1f %% of one core\n", idleSeconds,
                 100.0 * idleWithoutModel);
    std::printf ("Parlune idle for %d s with speech, first model converting: %.1f %% of one core, resident %.0f MB"
                 " (%.0f MB without the JACK server's shared segment)\n",
                 idleSeconds, 100.0 * idleCpu, rss, ownRss);
    std::printf ("summary startup_ms=%.0f first_startup_ms=%.0f bare_startup_ms=%.0f idle_cpu=%.3f rss_mb=%.0f "
                 "own_rss_mb=%.0f\n",
                 median (startTimes), firstStart, median (bareTimes), idleCpu, rss, ownRss);
    return 0;
}
