// How quickly the program comes up and how little it costs while it runs, under a virtual display
// of its own with fresh HOMEs on JACK's dummy device, against a bare framework window
// (build/bench/bare_window) built by the same tree, in the same run. The machine may be shared and
// busy, so the bare window is started in turn with the program and the ratios count:
//
// - the time from starting the process to its window being mapped, for first starts (each in a
//   fresh HOME: the built-in voice models are written out) and for later starts (which bring back
//   the voice model chosen at the first start), each run alternating with a bare window's start;
//   the program's start-up trace (PARLUNE_TRACE_STARTUP=1) broken down by phase, and the JACK
//   clients it opened;
// - the CPU it uses as a share of one core with its window shown: with the model chosen and
//   nothing playing into its inputs (idle_silent_cpu), measured beside a bare window idling at the
//   same time (bare_idle_cpu), N slices of S seconds each, medians, and each one's threads; a JACK
//   client that does next to nothing, jack_metro (jack_client_idle_cpu, the part of any JACK
//   client's cost that the program cannot save); over S seconds with speech moving its meters and
//   no model (idle_nomodel_cpu), and with the model converting the speech (idle_cpu);
// - its resident memory after converting: the whole (rss_mb), and the program's own (own_rss_mb,
//   and own_rss_mb_ja with the Japanese UI), without the JACK server's shared segments. The JACK
//   client library maps and locks the server's segment into every client, and its size follows
//   the server's port count, not the program (some 105 MB with jackd's default).
//
//   app_bench [--runs N] [--idle-seconds S]     (5, 10)

#include "bench/app/JackClientWatch.h"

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
#include <map>
#include <tuple>
#include <regex>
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
        playing = client.isActive() && client.connectPorts (client.voicePort(), "Parlune:in_1")
                  && client.connectPorts (client.voicePort(), "Parlune:in_3")
                  && client.connectPorts (client.voicePort(), "Parlune:in_4");
    }

    JackVoiceClient client;
    bool playing = false;
};

// Run time and context switches of each of a process's threads, from /proc.
struct ThreadTimes
{
    std::string name;
    double runSeconds = 0;
    long long switches = 0;
};

std::map<pid_t, ThreadTimes> threadTimes (pid_t pid)
{
    std::map<pid_t, ThreadTimes> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/task", error))
    {
        ThreadTimes t;
        std::ifstream comm (task.path() / "comm");
        std::getline (comm, t.name);
        unsigned long long nanoseconds = 0;
        if (! (std::ifstream (task.path() / "schedstat") >> nanoseconds))
            continue;
        t.runSeconds = (double) nanoseconds / 1e9;
        std::ifstream status (task.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.find ("voluntary_ctxt_switches:") != std::string::npos)
                t.switches += std::stoll (line.substr (line.find (':') + 1));
        threads[(pid_t) std::stol (task.path().filename().string())] = t;
    }
    return threads;
}

// The run time of the process's threads alive now, to the nanosecond (/proc's totals count ticks).
double threadsRunSeconds (pid_t pid)
{
    double total = 0;
    for (const auto& [tid, t] : threadTimes (pid))
        total += t.runSeconds;
    return total;
}

// Each process's CPU time over the same period of S seconds, as a share of one core.
std::vector<double> sharesOver (const std::vector<pid_t>& pids, int seconds)
{
    std::vector<double> before;
    for (const auto pid : pids)
        before.push_back (cpuSeconds (pid));
    const auto start = Clock::now();
    juce::Thread::sleep (seconds * 1000); // the measured period itself
    const auto elapsed = millisecondsSince (start) / 1000.0;
    std::vector<double> shares;
    for (size_t i = 0; i < pids.size(); ++i)
        shares.push_back ((cpuSeconds (pids[i]) - before[i]) / elapsed);
    return shares;
}

// Until what is left of the start is done (an engine build, a picture decoded after the first
// paint, the graph coming to rest after two seconds of silence): three half-second windows in a
// row whose CPU shares lie within a quarter of a point of each other, eight seconds at most.
void waitUntilSettled (pid_t pid)
{
    constexpr int windowMs = 500;
    std::vector<double> shares;
    for (int waited = 0; waited < 8000; waited += windowMs)
    {
        const auto before = threadsRunSeconds (pid);
        juce::Thread::sleep (windowMs);
        shares.push_back ((threadsRunSeconds (pid) - before) * 1000.0 / windowMs);
        if (shares.size() >= 3)
        {
            const auto last = shares.end() - 3;
            const auto [low, high] = std::minmax_element (last, shares.end());
            if (*high - *low < 0.0025)
                return;
        }
    }
}

// The process's CPU time over S seconds as a share of one core, once it has settled.
double idleShare (pid_t pid, int seconds)
{
    waitUntilSettled (pid);
    return sharesOver ({ pid }, seconds)[0];
}

// Each thread that used any CPU between two looks, busiest first: share of a core, wake-ups a second.
std::string threadUse (pid_t pid, const std::map<pid_t, ThreadTimes>& before,
                       const std::map<pid_t, ThreadTimes>& after, double seconds)
{
    const auto main = after.find (pid);
    const auto mainName = main != after.end() ? main->second.name : std::string();
    std::vector<std::tuple<double, double, std::string>> rows;
    for (const auto& [tid, a] : after)
        if (const auto b = before.find (tid); b != before.end() && a.runSeconds > b->second.runSeconds)
            rows.emplace_back ((a.runSeconds - b->second.runSeconds) / seconds,
                               (double) (a.switches - b->second.switches) / seconds,
                               tid == pid           ? std::string ("message thread")
                               : a.name == mainName ? "unnamed thread" // JACK's process thread is one
                                                    : a.name);
    std::sort (rows.rbegin(), rows.rend());
    std::string text;
    char row[160];
    for (const auto& [share, wakeups, name] : rows)
        if (share >= 0.0005)
        {
            std::snprintf (row, sizeof (row), "%s%s %.2f %% (%.0f/s)", text.empty() ? "" : ", ", name.c_str(),
                           100.0 * share, wakeups);
            text += row;
        }
    return text;
}

// Two programs idling side by side, so that both meet the same load: each one's CPU share over
// slices of the period, and their threads over all of them.
struct IdlePair
{
    std::vector<double> first, second;
    std::string firstThreads, secondThreads;
};

IdlePair idleSideBySide (pid_t first, pid_t second, int slices, int seconds)
{
    IdlePair pair;
    waitUntilSettled (first);
    waitUntilSettled (second);
    const auto threadsBefore = std::make_pair (threadTimes (first), threadTimes (second));
    const auto begin = Clock::now();
    for (int i = 0; i < slices; ++i)
    {
        const auto shares = sharesOver ({ first, second }, seconds);
        pair.first.push_back (shares[0]);
        pair.second.push_back (shares[1]);
    }
    const auto total = millisecondsSince (begin) / 1000.0;
    pair.firstThreads = threadUse (first, threadsBefore.first, threadTimes (first), total);
    pair.secondThreads = threadUse (second, threadsBefore.second, threadTimes (second), total);
    return pair;
}

bool typeKeys (unsigned long window, const std::string& keys)
{
    return run ({ "xdotool", "windowfocus", "--sync", std::to_string (window) }) == 0
           && run ({ "xdotool", "key", "--clearmodifiers", keys }) == 0;
}

// One start of a program: the time to its window, and for Parlune what its trace and the JACK
// server saw.
struct Start
{
    double milliseconds = -1.0;
    std::vector<std::pair<std::string, double>> phases; // in the order printed
    std::vector<std::string> jackClients;
    int engineBuilds = 0; // the engine says "mSilence = 25" at the end of each build
    std::string trace;    // the start-up trace's lines
};

class Starter
{
public:
    Starter (XSession& session, JackClientWatch& clients)
        : x (session)
        , watch (clients)
    {
    }

    // Polls what the running program has printed until done says so, the program ends or a minute
    // has passed.
    template <typename Done>
    bool waitForOutput (Done done)
    {
        for (int waited = 0; waited < 60000 && process->isRunning(); waited += 20)
        {
            if (done (process->output()))
                return true;
            juce::Thread::sleep (20);
        }
        return done (process->output());
    }

    // Starts the program and waits for its window (and, for Parlune, its trace).
    Start start (const juce::File& program, const std::string& title, bool traced)
    {
        Start result;
        watch.takeRegistered();
        const auto begin = Clock::now();
        process = std::make_unique<ApplicationProcess> (program);
        window = x.waitForWindow (title, 60000);
        if (window == 0)
            return result;
        result.milliseconds = millisecondsSince (begin);

        if (traced)
        {
            waitForOutput ([] (const juce::String& output) { return output.contains ("startup: total"); });
            const auto output = process->output();
            result.phases = parseTrace (output);
            for (const auto& line : juce::StringArray::fromLines (output))
            {
                if (line == "mSilence = 25")
                    ++result.engineBuilds;
                if (line.startsWith ("startup: "))
                    result.trace += line.toStdString() + "\n";
            }
        }
        result.jackClients = watch.takeRegistered();
        return result;
    }

    void stop()
    {
        if (process == nullptr)
            return;
        process->signal (SIGTERM);
        process->waitForExit (30000);
        process.reset();
    }

    ApplicationProcess& current() { return *process; }
    unsigned long currentWindow() const { return window; }

private:
    static std::vector<std::pair<std::string, double>> parseTrace (const juce::String& output)
    {
        static const std::regex line (R"(^startup: (.+) ([0-9.]+) ms, done ([0-9.]+) ms after start$)");
        std::vector<std::pair<std::string, double>> phases;
        for (const auto& text : juce::StringArray::fromLines (output))
        {
            std::smatch match;
            const auto s = text.toStdString();
            if (std::regex_match (s, match, line))
                phases.emplace_back (match[1].str(), std::stod (match[2].str()));
        }
        return phases;
    }

    XSession& x;
    JackClientWatch& watch;
    std::unique_ptr<ApplicationProcess> process;
    unsigned long window = 0;
};

juce::File settingsFileIn (const juce::File& home) { return home.getChildFile (".config/Parlune/Parlune.settings"); }

// A HOME whose settings name the dummy device, as after a first start's device choice.
juce::File freshHome (const juce::File& parent, int index)
{
    auto home = parent.getChildFile ("home-" + std::to_string (index));
    home.createDirectory();
    writeSettingsSections (settingsFileIn (home), { { "AudioDeviceSetup", jackDeviceSetupText() },
                                                    { "AudioRoutingSetup", jackRoutingText() } });
    return home;
}

void printStarts (const char* what, const std::vector<Start>& starts, const std::vector<double>& bare)
{
    for (size_t i = 0; i < starts.size(); ++i)
    {
        std::string clients;
        for (const auto& name : starts[i].jackClients)
            clients += (clients.empty() ? "" : ", ") + name;
        std::printf ("  %s %.0f ms (bare window before it %.0f ms, ratio %.1f); JACK clients opened: %zu (%s); "
                     "engine builds: %d\n",
                     what, starts[i].milliseconds, bare[i], starts[i].milliseconds / bare[i],
                     starts[i].jackClients.size(), clients.c_str(), starts[i].engineBuilds);
    }
}

// The median of each phase over the starts, in the order the trace printed them.
void printBreakdown (const char* what, const std::vector<Start>& starts)
{
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;
    for (const auto& start : starts)
        for (const auto& [phase, ms] : start.phases)
        {
            if (times.find (phase) == times.end())
                order.push_back (phase);
            times[phase].push_back (ms);
        }

    if (order.empty())
    {
        std::printf ("  (%s: no start-up trace)\n", what);
        return;
    }

    std::printf ("  %s, medians by phase:", what);
    for (const auto& phase : order)
        std::printf (" %s %.0f ms;", phase.c_str(), median (times[phase]));
    std::printf ("\n");
}

std::vector<double> startTimes (const std::vector<Start>& starts)
{
    std::vector<double> times;
    for (const auto& s : starts)
        times.push_back (s.milliseconds);
    return times;
}

// The largest of a count over the starts.
template <typename Count>
int most (const std::vector<Start>& starts, Count count)
{
    int largest = 0;
    for (const auto& s : starts)
        largest = std::max (largest, (int) count (s));
    return largest;
}

double ownResident (pid_t pid) { return residentMegabytes (pid) - jackSharedMegabytes (pid); }
} // namespace

int main (int argc, char** argv)
{
    int runs = 5;
    int idleSeconds = 10;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--runs" || option == "--starts")
            runs = std::max (1, std::atoi (argv[i + 1]));
        else if (option == "--idle-seconds")
            idleSeconds = std::max (1, std::atoi (argv[i + 1]));
    }

    juce::ScopedJuceInitialiser_GUI framework;

    VirtualDisplay display;
    XSession x;
    ScopedHome home;
    JackDummyServer jack;
    ScopedEnvironment noUpdateCheck ("PARLUNE_UPDATE_URL", "");
    ScopedEnvironment trace ("PARLUNE_TRACE_STARTUP", "1");
    ScopedEnvironment locale ("LC_ALL", "en_US.UTF-8");
    if (! display.isRunning() || ! x.isOpen() || ! jack.isRunning())
    {
        std::fprintf (stderr, "app_bench: needs Xvfb and jackd (scripts/install-deps installs them)\n");
        return 1;
    }

    JackClientWatch watch;
    Starter starter (x, watch);
    const auto parlune = applicationExecutable();
    const auto bare = juce::File (PARLUNE_BINARY_DIR).getChildFile ("bench/bare_window");
    const auto speechSamples = readSpeech();
    bool speaking = true;

    const auto bareStart = [&]
    {
        const auto s = starter.start (bare, "Bare Window", false);
        starter.stop();
        return s.milliseconds;
    };

    // First starts, each in a fresh HOME. The first one's HOME keeps the model chosen for the
    // later starts.
    std::vector<double> bareBeforeFirst;
    std::vector<Start> firstStarts;
    double idleWithoutModel = 0;
    juce::File modelHome;
    for (int i = 0; i < runs; ++i)
    {
        bareBeforeFirst.push_back (bareStart());
        const auto runHome = freshHome (home.folder, i);
        ScopedEnvironment homeForRun ("HOME", runHome.getFullPathName());
        firstStarts.push_back (starter.start (parlune, "Parlune", true));
        if (firstStarts.back().milliseconds < 0)
        {
            std::fprintf (stderr, "app_bench: Parlune did not show its window:\n%s\n",
                          starter.current().output().toRawUTF8());
            return 1;
        }

        if (i == 0)
        {
            // No voice model chosen yet: the meters move, nothing converts.
            {
                Speech speech (speechSamples);
                speaking = speech.playing;
                idleWithoutModel = idleShare (starter.current().getPid(), idleSeconds);
            }
            // The later starts restore the model this one chose: its engine build is waited for.
            typeKeys (starter.currentWindow(), "ctrl+1");
            if (! starter.waitForOutput ([] (const juce::String& output) { return output.contains ("mSilence = 25"); }))
                std::fprintf (stderr, "app_bench: Ctrl+1 built no engine; the later starts run without a model\n");
            modelHome = runHome;
        }
        starter.stop();
    }

    // Later starts bring the first model back; the last one stays for the idle measures.
    ScopedEnvironment homeWithModel ("HOME", modelHome.getFullPathName());
    std::vector<double> bareBeforeLater;
    std::vector<Start> laterStarts;
    for (int i = 0; i < runs; ++i)
    {
        bareBeforeLater.push_back (bareStart());
        laterStarts.push_back (starter.start (parlune, "Parlune", true));
        if (i + 1 < runs)
            starter.stop();
    }

    // Idle with silent inputs, beside a bare window idling at the same time.
    const auto pid = starter.current().getPid();
    IdlePair idle;
    {
        Starter bareStarter (x, watch);
        if (bareStarter.start (bare, "Bare Window", false).milliseconds >= 0)
            idle = idleSideBySide (pid, bareStarter.current().getPid(), runs, idleSeconds);
        bareStarter.stop();
    }
    const double idleSilent = median (idle.first);
    const double bareIdle = median (idle.second);
    double idleConverting = 0;
    {
        Speech speech (speechSamples);
        speaking = speaking && speech.playing;
        idleConverting = idleShare (pid, idleSeconds);
    }
    const double rss = residentMegabytes (pid);
    const double ownRss = ownResident (pid);
    starter.stop();

    // The same conversion with the Japanese UI, for its typeface's memory.
    double ownRssJapanese = -1.0;
    {
        ScopedEnvironment japanese ("LC_ALL", "ja_JP.UTF-8");
        if (starter.start (parlune, "Parlune", true).milliseconds >= 0)
        {
            Speech speech (speechSamples);
            idleShare (starter.current().getPid(), idleSeconds);
            ownRssJapanese = ownResident (starter.current().getPid());
        }
        starter.stop();
    }

    // What any JACK client costs on this machine: one that only plays a click.
    double jackClientIdle = -1.0;
    if (const auto metronome = spawn ({ "jack_metro", "-n", "parlune-bench-metro", "-b", "60" }); metronome > 0)
    {
        jackClientIdle = idleShare (metronome, idleSeconds);
        stop (metronome);
    }

    auto allBare = bareBeforeFirst;
    allBare.insert (allBare.end(), bareBeforeLater.begin(), bareBeforeLater.end());
    const double bareMedian = median (allBare);
    const double firstMedian = median (startTimes (firstStarts));
    const double laterMedian = median (startTimes (laterStarts));
    const auto jackClientCount = [] (const Start& s) { return s.jackClients.size(); };
    const auto engineBuildCount = [] (const Start& s) { return s.engineBuilds; };

    std::printf ("bare window start: median %.0f ms of %d\n", bareMedian, 2 * runs);
    std::printf ("Parlune first starts (each writes out the built-in voice models): median %.0f ms, %.1f times "
                 "the bare window\n",
                 firstMedian, firstMedian / median (bareBeforeFirst));
    printStarts ("first start", firstStarts, bareBeforeFirst);
    printBreakdown ("first starts", firstStarts);
    std::printf ("Parlune later starts (the chosen model built): median %.0f ms, %.1f times the bare window\n",
                 laterMedian, laterMedian / median (bareBeforeLater));
    printStarts ("later start", laterStarts, bareBeforeLater);
    printBreakdown ("later starts", laterStarts);
    std::printf ("  the last later start's trace:\n%s", laterStarts.back().trace.c_str());
    if (! speaking)
        std::printf ("(no speech: the JACK client could not play into the program)\n");
    std::printf ("idle, window shown, side by side over %d slices of %d s (medians): bare window %.1f %% of one "
                 "core; Parlune with the model chosen and its inputs silent %.1f %%; a JACK client that only plays "
                 "a click (jack_metro) %.1f %%\n",
                 runs, idleSeconds, 100.0 * bareIdle, 100.0 * idleSilent, 100.0 * jackClientIdle);
    std::printf ("  slices, Parlune against the bare window:");
    for (size_t i = 0; i < idle.first.size(); ++i)
        std::printf (" %.1f/%.1f", 100.0 * idle.first[i], 100.0 * idle.second[i]);
    std::printf (" %%\n  threads, share of one core (wake-ups a second): Parlune %s; bare window %s\n",
                 idle.firstThreads.c_str(), idle.secondThreads.c_str());
    std::printf ("Parlune with speech playing: no model %.1f %% of one core, the first model converting %.1f %%\n",
                 100.0 * idleWithoutModel, 100.0 * idleConverting);
    std::printf ("resident after converting: %.0f MB, the program's own (without the JACK server's shared segment) "
                 "%.0f MB; with the Japanese UI %.0f MB\n",
                 rss, ownRss, ownRssJapanese);
    std::printf ("summary startup_ms=%.0f first_startup_ms=%.0f bare_startup_ms=%.0f startup_ratio=%.1f "
                 "first_startup_ratio=%.1f jack_clients=%d engine_builds=%d idle_silent_cpu=%.3f bare_idle_cpu=%.3f "
                 "jack_client_idle_cpu=%.3f idle_nomodel_cpu=%.3f idle_cpu=%.3f rss_mb=%.0f own_rss_mb=%.0f "
                 "own_rss_mb_ja=%.0f\n",
                 laterMedian, firstMedian, bareMedian, laterMedian / median (bareBeforeLater),
                 firstMedian / median (bareBeforeFirst), std::max (most (firstStarts, jackClientCount), most (laterStarts, jackClientCount)),
                 std::max (most (firstStarts, engineBuildCount), most (laterStarts, engineBuildCount)), idleSilent,
                 bareIdle, jackClientIdle, idleWithoutModel, idleConverting, rss, ownRss, ownRssJapanese);
    return 0;
}
