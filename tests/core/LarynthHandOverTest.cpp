// Engines built on one thread and handed to another that processes blocks without waiting: the
// hand-over itself, and engines changing a few hundred times under a running stream. The test
// command also runs this file alone under ThreadSanitizer.

#include "engine/Larynth.h"
#include "package/Pupack.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/HandOver.h"

#include "tests/support/VoicePackages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Tracked
{
    explicit Tracked (int idValue, std::vector<int>& freedList, std::thread::id& freer)
        : id (idValue)
        , freed (freedList)
        , freedOn (freer)
    {
    }
    ~Tracked()
    {
        freed.push_back (id);
        freedOn = std::this_thread::get_id();
    }
    int id;
    std::vector<int>& freed;
    std::thread::id& freedOn;
};

struct QuietDiagnostics
{
    QuietDiagnostics()
    {
        orvik::diag::setSink ([] (orvik::diag::Stream, const char*, void*) {}, nullptr);
    }
    ~QuietDiagnostics() { orvik::diag::setSink (nullptr, nullptr); }
};

std::unique_ptr<Pupack> packageWithPitch (double pitch, const std::vector<int>& rates)
{
    return testsupport::packageOf (testsupport::identityEntries (
        R"({"formatVersion": 2, "pitch": )" + std::to_string (pitch) + R"(, "target": "T", "narrator": "N"})", rates));
}
} // namespace

TEST (HandOver, ObjectsAreFreedOnTheControlThreadOnlyOnceGivenBack)
{
    std::vector<int> freed;
    std::thread::id freedOn;
    auto make = [&] (int id) { return std::make_unique<Tracked> (id, freed, freedOn); };

    orvik::HandOver<Tracked> slot (make (0));
    EXPECT_EQ (slot.newest()->id, 0);
    EXPECT_EQ (slot.acquire()->id, 0);

    // Two offers before the real-time side looks: the first was never used and goes at once.
    slot.offer (make (1));
    slot.offer (make (2));
    EXPECT_EQ (freed, std::vector<int> { 1 });
    EXPECT_EQ (slot.newest()->id, 2);

    // Taking the offer frees nothing on the real-time side: the object used before waits.
    std::thread realTime ([&] { EXPECT_EQ (slot.acquire()->id, 2); });
    realTime.join();
    EXPECT_EQ (freed, std::vector<int> { 1 });
    EXPECT_EQ (slot.acquire()->id, 2);

    slot.offer (make (3));
    EXPECT_EQ (freed, (std::vector<int> { 1, 0 }));
    EXPECT_EQ (freedOn, std::this_thread::get_id());
    EXPECT_EQ (slot.acquire()->id, 3);
    slot.collect();
    EXPECT_EQ (freed, (std::vector<int> { 1, 0, 2 }));
}

TEST (HandOver, EnginesChangeAFewHundredTimesUnderARunningStream)
{
    QuietDiagnostics quiet;
    // Shifting up and down (the pitch detectors' shared table), two rates (the analysis
    // matrices each rate's engines share), and one without a shifter.
    struct Model
    {
        std::unique_ptr<Pupack> package;
        double rate;
    };
    Model models[] = { { packageWithPitch (1.25, { 16000 }), 16000 },
                       { packageWithPitch (0.8, { 44100 }), 44100 },
                       { packageWithPitch (1.0, { 16000, 44100 }), 44100 } };
    auto build = [&] (int round)
    {
        auto& m = models[round % 3];
        auto engine = std::make_unique<Larynth>();
        engine->setModel (m.package->getPrivate());
        engine->setSampleRate (m.rate);
        engine->setGvCoefficient (0.5 + 0.1 * (round % 5));
        EXPECT_EQ (engine->prepare(), 0);
        return engine;
    };

    orvik::HandOver<Larynth> engines (build (0));
    std::atomic<bool> running { true }, bounded { true };
    std::atomic<int> blocks { 0 }, engineChanges { 0 };
    std::thread audio (
        [&]
        {
            std::vector<double> block (160);
            const Larynth* previous = nullptr;
            long t = 0;
            while (running.load())
            {
                auto* engine = engines.acquire();
                engineChanges += engine != previous ? 1 : 0;
                previous = engine;
                for (auto& s : block)
                    s = 0.4 * std::sin (0.05 * (double) t++);
                engine->process (block.data(), (int) block.size());
                for (double s : block)
                    if (! (std::fabs (s) < 8.0))
                        bounded = false;
                ++blocks;
            }
        });

    // Lets the stream run on (a stream that stopped fails the test instead of hanging it).
    auto letRun = [&]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        for (const int target = blocks.load() + 20; blocks.load() < target;)
        {
            ASSERT_LT (std::chrono::steady_clock::now(), deadline) << "the stream stopped";
            std::this_thread::yield();
        }
    };
    const int rounds = 300;
    for (int round = 1; round <= rounds; ++round)
    {
        engines.offer (build (round));
        if (round % 10 == 0)
            letRun();
    }
    letRun();
    running = false;
    audio.join();
    orvik::diag::drain();

    EXPECT_TRUE (bounded.load());
    EXPECT_GE (engineChanges.load(), rounds / 10);
    EXPECT_EQ (engines.acquire(), engines.newest());
}

// The real-time thread sees that an offer waits without taking it, and takes it when it is ready
// to (here one block later, as after a fade-out); a newer offer meanwhile takes the waiting one's
// place. Every offer is seen: the last one is taken once the offers stop.
TEST (HandOver, AnOfferIsSeenWaitingUntilTaken)
{
    orvik::HandOver<int> slot (std::make_unique<int> (0));
    EXPECT_FALSE (slot.hasOffer());
    slot.offer (std::make_unique<int> (1));
    EXPECT_TRUE (slot.hasOffer());
    EXPECT_EQ (*slot.inUseNow(), 0) << "looking takes nothing";
    slot.offer (std::make_unique<int> (2));
    EXPECT_EQ (*slot.acquire(), 2);
    EXPECT_FALSE (slot.hasOffer());
    EXPECT_EQ (*slot.acquire(), 2);

    constexpr int offers = 2000;
    std::atomic<bool> running { true }, ordered { true };
    std::atomic<int> taken { 0 };
    std::thread realTime (
        [&]
        {
            int previous = 2;
            bool seenWaiting = false;
            while (running.load() || slot.hasOffer())
            {
                // A block: an offer seen waiting is taken at the start of the next one.
                const int now = seenWaiting ? *slot.acquire() : *slot.inUseNow();
                if (now < previous)
                    ordered = false;
                taken += now != previous ? 1 : 0;
                previous = now;
                seenWaiting = slot.hasOffer();
                std::this_thread::yield();
            }
        });
    for (int i = 3; i < 3 + offers; ++i)
    {
        slot.offer (std::make_unique<int> (i));
        if (i % 100 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (slot.hasOffer() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    running = false;
    realTime.join();

    EXPECT_FALSE (slot.hasOffer());
    EXPECT_EQ (*slot.inUseNow(), 2 + offers);
    EXPECT_EQ (slot.inUseNow(), slot.newest());
    EXPECT_TRUE (ordered.load());
    EXPECT_GE (taken.load(), 1);
}
