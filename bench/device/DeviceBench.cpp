// Runs the audio service's full graph with the built-in voice models on JACK's dummy backend at
// 48000 Hz / 256 samples, against a bare pass-through client on the same server, so that what
// the code costs stands apart from what the machine does:
//
// - rounds of the bare client and of the service take turns, and the server's missed deadlines
//   (xruns) are counted for each;
// - every call of the service's device callback, the device block feeder (a stopwatch stands in
//   its place and hands each block on to it), is timed in the callback thread's CPU time (the
//   code's cost) and in wall time (which also holds the time the machine gave to other
//   threads), and a probe node in the graph checks that the player runs once per device block;
// - a last phase changes the voice model every half second while audio runs, through all the
//   built-in packages, and reports the costliest callback from each change until its engine plays.
//
//   device_bench [--rounds N] [--round-seconds S] [--switch-seconds S]     (6, 10, 18)

#include "bench/device/BareJackClient.h"

#include "audio/ZephyneAudioService.h"
#include "package/Pupack.h"
#include "resources/EmbeddedResources.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/GraphProbe.h"
#include "tests/support/InPlaceOfTheFeeder.h"
#include "tests/support/JackTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000;
constexpr int block = 256;
constexpr double period = block / rate;
constexpr int settleMs = 1000;
const std::string clickPort = "metro:300_bpm";

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

double nowSeconds() { return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()); }

// Runs the message loop until the graph has been built, for a minute at the most.
void waitForTheGraph (const bool& rebuilt)
{
    for (int waited = 0; ! rebuilt && waited < testsupport::generousMs; waited += 20)
        testsupport::pump (20);
}

// One timed callback: when it started, and its thread CPU time and wall time as fractions of
// the period.
struct Callback
{
    double start;
    double cpu;
    double wall;
};

// The service with a stopwatch in the device feeder's place, timing the feeder's callback as the
// device calls it, and a probe in its graph, rebuilt with the graph, that counts the player's runs.
class TimedService : public ambrel::ZephyneAudioService
{
public:
    explicit TimedService (size_t capacity)
        : stopwatch (*this, capacity)
    {
        stopwatch.takePlace();
    }

    void setRecording (bool on) { stopwatch.recording = on; }

    // The callbacks recorded from index from on.
    std::vector<Callback> recorded (size_t from = 0) const
    {
        const auto n = recordedCount();
        return from < n ? std::vector<Callback> (stopwatch.callbacks.begin() + (long) from,
                                                 stopwatch.callbacks.begin() + (long) n)
                        : std::vector<Callback> {};
    }
    size_t recordedCount() const { return std::min (stopwatch.count.load(), stopwatch.callbacks.size()); }

    // After every rebuild, which leaves only the service's own nodes.
    void addProbe()
    {
        testsupport::GraphProbe::addTo (graph, playerRuns, juce::AudioProcessorGraph::UpdateKind::async);
    }

    // Device blocks and the player's runs so far.
    long deviceBlocks() const { return stopwatch.blocks.load(); }
    long playerRunCount() const { return playerRuns.blocks.load(); }

private:
    struct Stopwatch : testsupport::InPlaceOfTheFeeder
    {
        Stopwatch (TimedService& service, size_t capacity)
            : InPlaceOfTheFeeder (service.deviceManager, service.feeder)
            , callbacks (capacity)
        {
        }

        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                               int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override
        {
            const auto start = nowSeconds();
            const auto cpuStart = threadCpuSeconds();
            InPlaceOfTheFeeder::audioDeviceIOCallbackWithContext (in, numIn, out, numOut, numSamples, context);
            const auto cpu = threadCpuSeconds() - cpuStart;
            const auto wall = nowSeconds() - start;
            blocks.fetch_add (1);
            if (! recording.load())
                return;
            const auto i = count.fetch_add (1);
            const auto length = numSamples / rate;
            if (i < callbacks.size())
                callbacks[i] = { start, cpu / length, wall / length };
        }

        std::vector<Callback> callbacks;
        std::atomic<size_t> count { 0 };
        std::atomic<long> blocks { 0 };
        std::atomic<bool> recording { false };
    };

    testsupport::GraphProbe::Seen playerRuns;
    Stopwatch stopwatch;
};

double quantile (std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min<double> ((double) v.size() - 1, q * (double) v.size())];
}

void printFractions (const char* what, const std::vector<double>& v)
{
    std::printf ("  %-10s p50_fraction=%.4f p99_fraction=%.4f max_fraction=%.4f\n", what, quantile (v, 0.5),
                 quantile (v, 0.99), v.empty() ? 0.0 : *std::max_element (v.begin(), v.end()));
}

// The service makes the connections other programs made to its ports again when its device
// opens anew, so from the second round on the clicks may be connected already.
bool connectClicksTo (const std::string& port)
{
    const std::string server = std::getenv ("JACK_DEFAULT_SERVER");
    for (int i = 0; i < 100; ++i)
    {
        if (testsupport::jackConnections (server, port).contains (clickPort)
            || testsupport::run ({ "jack_connect", clickPort, port }) == 0)
            return true;
        juce::Thread::sleep (50);
    }
    return false;
}

std::vector<std::unique_ptr<Pupack>> builtInPackages()
{
    std::vector<std::unique_ptr<Pupack>> packages;
    const auto table = embeddedResources();
    for (const int index : scanBySuffix (table, ".ppc"))
    {
        int size = 0;
        if (const auto* data = table.fetch (index, size); data != nullptr && size > 0)
            packages.push_back (std::make_unique<Pupack> (data, (std::size_t) size, false));
    }
    return packages;
}

struct Options
{
    int rounds = 6;
    int roundSeconds = 10;
    int switchSeconds = 18;
};

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; ++i)
    {
        const std::string name = argv[i];
        const int value = std::max (1, std::atoi (argv[i + 1]));
        if (name == "--rounds")
            o.rounds = value;
        else if (name == "--round-seconds")
            o.roundSeconds = value;
        else if (name == "--switch-seconds")
            o.switchSeconds = value;
    }
    return o;
}

int runBench (const Options& o)
{
    using ambrel::PropertiesFileManager;
    testsupport::storeJackDeviceSetup (*PropertiesFileManager::getInstance());
    const auto packages = builtInPackages();

    const auto seconds = (size_t) (o.rounds * o.roundSeconds + o.switchSeconds + 10);
    auto service = std::make_unique<TimedService> (seconds * (size_t) (rate / block) * 2);
    bool rebuilt = false;
    service->onGraphRebuilt = [&rebuilt, &service]
    {
        rebuilt = true;
        service->addProbe();
    };
    waitForTheGraph (rebuilt);
    auto& devices = service->getDeviceManager();
    if (! rebuilt || devices.getCurrentAudioDevice() == nullptr || packages.empty())
    {
        std::fprintf (stderr, "no device or no built-in package\n");
        return 1;
    }
    service->setPupack (packages.front().get());

    // A voice on the voice input: a click generator, heard by whichever client is running.
    const auto metro = testsupport::spawn (
        { "jack_metro", "-n", "metro", "-b", "300", "-f", "220", "-A", "0.3", "-D", "120" });
    int status = 0;
    int bareXruns = 0, serviceXruns = 0;
    double cpuSum = 0;
    int cpuSamples = 0;
    // The device's blocks and the player's runs while rounds are timed, and how far apart the
    // two were at the most (a block in flight as they are read counts in one and not yet in the
    // other).
    long timedBlocks = 0, timedPlayerRuns = 0, mostApart = 0;
    for (int round = 1; round <= o.rounds && status == 0; ++round)
    {
        devices.closeAudioDevice();
        testsupport::pump (200);
        BareJackClient bare;
        if (! bare.open (clickPort))
        {
            std::fprintf (stderr, "the bare client cannot open\n");
            status = 1;
            break;
        }
        testsupport::pump (settleMs);
        const int bareBefore = bare.getXRunCount();
        testsupport::pump (o.roundSeconds * 1000);
        const int bareRound = bare.getXRunCount() - bareBefore;
        bare.close();

        rebuilt = false;
        devices.restartLastAudioDevice();
        waitForTheGraph (rebuilt);
        auto* device = devices.getCurrentAudioDevice();
        if (device == nullptr || ! connectClicksTo ("Parlune:in_1"))
        {
            std::fprintf (stderr, "the service's device did not come back\n");
            status = 1;
            break;
        }
        testsupport::pump (settleMs);
        const int serviceBefore = device->getXRunCount();
        const auto blocksBefore = service->deviceBlocks();
        const auto runsBefore = service->playerRunCount();
        service->setRecording (true);
        for (int s = 0; s < o.roundSeconds; ++s)
        {
            testsupport::pump (1000);
            cpuSum += devices.getCpuUsage();
            ++cpuSamples;
        }
        service->setRecording (false);
        const auto blocks = service->deviceBlocks() - blocksBefore;
        const auto runs = service->playerRunCount() - runsBefore;
        timedBlocks += blocks;
        timedPlayerRuns += runs;
        mostApart = std::max (mostApart, std::abs (runs - blocks));
        const int serviceRound = device->getXRunCount() - serviceBefore;
        std::printf ("round %d: bare_xruns=%d xruns=%d\n", round, bareRound, serviceRound);
        std::fflush (stdout);
        bareXruns += bareRound;
        serviceXruns += serviceRound;
    }

    if (status == 0)
    {
        const auto callbacks = service->recorded();
        std::vector<double> cpu, wall;
        for (const auto& c : callbacks)
        {
            cpu.push_back (c.cpu);
            wall.push_back (c.wall);
        }
        std::printf ("service callbacks=%zu in %d rounds of %d s\n", callbacks.size(), o.rounds, o.roundSeconds);
        const auto runsPerBlock = timedBlocks > 0 ? (double) timedPlayerRuns / (double) timedBlocks : 0.0;
        std::printf ("  the player ran %ld times in %ld device blocks (%.4f a block)\n", timedPlayerRuns, timedBlocks,
                     runsPerBlock);
        if (timedBlocks == 0 || mostApart > 2)
        {
            std::fprintf (stderr, "the player did not run once per device block\n");
            status = 1;
        }
        printFractions ("thread cpu", cpu);
        printFractions ("wall time", wall);

        // Model changes while audio runs; each one's window runs from the call to three periods
        // after it returned: the audio thread fades the voice in play out over the next one or
        // two and takes the new engine in the one after.
        auto* device = devices.getCurrentAudioDevice();
        const int xrunsBefore = device->getXRunCount();
        const auto firstSwitchCallback = service->recordedCount();
        std::vector<std::pair<double, double>> windows;
        service->setRecording (true);
        for (int change = 1; change <= 2 * o.switchSeconds; ++change)
        {
            const auto called = nowSeconds();
            service->setPupack (packages[(size_t) change % packages.size()].get());
            windows.emplace_back (called, nowSeconds() + 3 * period);
            testsupport::pump (500);
        }
        service->setRecording (false);
        const int switchXruns = device->getXRunCount() - xrunsBefore;
        double switchCpu = 0, switchWall = 0;
        for (const auto& c : service->recorded (firstSwitchCallback))
            for (const auto& [from, to] : windows)
                if (c.start >= from && c.start <= to)
                {
                    switchCpu = std::max (switchCpu, c.cpu);
                    switchWall = std::max (switchWall, c.wall);
                }
        std::printf (
            "model changes=%zu through %zu packages: switch_xruns=%d max_fraction thread cpu %.4f, wall %.4f\n",
            windows.size(), packages.size(), switchXruns, switchCpu, switchWall);

        const bool switchMet = switchCpu < 0.5;
        const bool xrunsMet = serviceXruns <= 1.5 * bareXruns + 10;
        std::printf ("goals: switch_max_fraction below 0.5 %s; xruns at most 1.5 x bare_xruns + 10 %s\n",
                     switchMet ? "met" : "missed", xrunsMet ? "met" : "missed");
        std::printf ("summary rate=%d block=%d cpu=%.3f xruns=%d bare_xruns=%d p99_fraction=%.3f "
                     "switch_max_fraction=%.3f player_runs_per_block=%.3f\n",
                     (int) rate, block, cpuSamples > 0 ? cpuSum / cpuSamples : 0.0, serviceXruns, bareXruns,
                     quantile (cpu, 0.99), switchCpu, runsPerBlock);
    }

    testsupport::stop (metro);
    service.reset();
    return status;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);

    const auto home = juce::File::createTempFile ("device_bench");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Takes its turn with the tests' servers (JACK client sockets are not per server).
    testsupport::JackDummyServer server;
    if (! server.isRunning())
    {
        std::fprintf (stderr, "%s\n", server.whyNotRunning().c_str());
        return 1;
    }

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        status = runBench (options);
        ambrel::PropertiesFileManager::deleteInstance();
    }
    home.deleteRecursively();
    return status;
}
