// A device type scanned on a worker thread from the moment it is made: the device manager's own
// scan waits for that one rather than listing the devices again, and everything else is the
// wrapped type's. The device start-up will open can be made on that worker after the scan, and
// the device manager's first open with the same names takes it. A worker that does not finish in
// time is given up, and the next scan starts over with a fresh type.
#include "audio/ScannedAheadDeviceType.h"

#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::waitUntil;

namespace
{
// Lists one device per scan, named after the scan's number; the first scan says it has begun and
// goes on only when released.
class CountingType : public juce::AudioIODeviceType
{
public:
    CountingType (std::atomic<int>& scanCount, juce::WaitableEvent& firstBegun, juce::WaitableEvent& firstReleased)
        : juce::AudioIODeviceType ("Counting")
        , scans (scanCount)
        , begun (firstBegun)
        , released (firstReleased)
    {
    }

    void scanForDevices() override
    {
        if (scans == 0)
        {
            begun.signal();
            released.wait();
        }
        names = { "device " + juce::String (++scans) };
    }
    juce::StringArray getDeviceNames (bool) const override { return names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }

    void listChanged() { callDeviceChangeListeners(); }

private:
    std::atomic<int>& scans;
    juce::WaitableEvent& begun;
    juce::WaitableEvent& released;
    juce::StringArray names;
};

// What the MakingTypes and their devices did; outlives them.
struct Makings
{
    std::atomic<bool> scanned { false }, madeBeforeScan { false };
    std::atomic<int> made { 0 }, gone { 0 };
    std::atomic<int> typesMade { 0 }, typesGone { 0 };
    std::thread::id madeOn;
};

// A device that only knows its names, and counts itself out.
class NamedDevice : public juce::AudioIODevice
{
public:
    NamedDevice (const juce::String& output, const juce::String& input, Makings& makings)
        : juce::AudioIODevice (output + "|" + input, "Making")
        , counts (makings)
    {
    }
    ~NamedDevice() override { ++counts.gone; }

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {}; }
    juce::Array<int> getAvailableBufferSizes() override { return {}; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return false; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    Makings& counts;
};

// Makes NamedDevices, noting on which thread and whether its first scan had ended; its scan, and
// its making of a device, go on only once the events given for them are signalled.
class MakingType : public juce::AudioIODeviceType
{
public:
    MakingType (Makings& makings, juce::WaitableEvent* scanReleased, juce::WaitableEvent* makingReleased = nullptr)
        : juce::AudioIODeviceType ("Making")
        , counts (makings)
        , scanGate (scanReleased)
        , makingGate (makingReleased)
    {
        ++counts.typesMade;
    }
    ~MakingType() override { ++counts.typesGone; }

    void scanForDevices() override
    {
        if (scanGate != nullptr)
            scanGate->wait();
        counts.scanned = true;
    }
    juce::StringArray getDeviceNames (bool) const override { return { "a", "b" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        if (makingGate != nullptr)
            makingGate->wait();
        ++counts.made;
        counts.madeBeforeScan = counts.madeBeforeScan || ! counts.scanned;
        counts.madeOn = std::this_thread::get_id();
        return new NamedDevice (output, input, counts);
    }

private:
    Makings& counts;
    juce::WaitableEvent* scanGate;
    juce::WaitableEvent* makingGate;
};

struct ListChanges : juce::AudioIODeviceType::Listener
{
    int count = 0;
    void audioDeviceListChanged() override { ++count; }
};
} // namespace

TEST (ScannedAheadDeviceType, TheFirstScanIsTheOneBegunAheadLaterOnesAreTheTypes)
{
    std::atomic<int> scans { 0 };
    juce::WaitableEvent begun, released;
    auto counting = std::make_unique<CountingType> (scans, begun, released);
    auto* inner = counting.get();
    ambrel::ScannedAheadDeviceType type (std::move (counting), nullptr);
    EXPECT_EQ (type.getTypeName(), "Counting");
    ASSERT_TRUE (begun.wait (60000)) << "the first scan never began on its own (waited 60 s)";

    // As the device manager does: a scan before it asks anything, while the one begun ahead is
    // still running. It is waited for, not repeated.
    std::atomic<bool> returned { false };
    std::thread manager ([&] { type.scanForDevices(); returned = true; });
    EXPECT_FALSE (returned) << "the device manager's scan returned before the one under way ended";
    released.signal();
    manager.join();
    EXPECT_EQ (scans, 1);
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ("device 1"));

    type.scanForDevices();
    EXPECT_EQ (scans, 2) << "a later scan lists anew";
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("device 2"));

    ListChanges changes;
    type.addListener (&changes);
    inner->listChanged();
    EXPECT_EQ (changes.count, 1) << "the wrapped type's list changes reach the device manager";
    type.removeListener (&changes);
}

TEST (ScannedAheadDeviceType, ADeviceMadeAheadAfterTheScanIsTakenByTheFirstOpenWithItsNames)
{
    struct Case
    {
        const char* what;
        juce::String openOutput, openInput; // empty: nothing is opened
        bool takesTheOneMadeAhead;
        int made, goneByTheOpen, goneWithTheType;
    };
    const Case cases[] = {
        { "the same names take the device made ahead", "a", "b", true, 1, 0, 0 },
        { "other names get a device of their own, the one made ahead closes", "b", "a", false, 2, 1, 0 },
        { "a device nobody opened closes with the type", {}, {}, false, 1, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Makings makings;
        juce::WaitableEvent released;
        auto type = std::make_unique<ambrel::ScannedAheadDeviceType> (std::make_unique<MakingType> (makings, &released),
                                                                      nullptr);
        type->createAhead ("a", "b");
        released.signal();
        type->scanForDevices();

        if (c.openOutput.isNotEmpty())
        {
            std::unique_ptr<juce::AudioIODevice> opened (type->createDevice (c.openOutput, c.openInput));
            ASSERT_NE (opened, nullptr);
            EXPECT_EQ (opened->getName(), c.openOutput + "|" + c.openInput);
            EXPECT_EQ (makings.madeOn != std::this_thread::get_id(), c.takesTheOneMadeAhead)
                << "the device handed over was made on the worker only when its names matched";
            EXPECT_EQ (makings.gone, c.goneByTheOpen);
        }
        const int goneBefore = makings.gone;
        type.reset(); // waits for the worker
        EXPECT_EQ (makings.gone - goneBefore, c.goneWithTheType);
        EXPECT_FALSE (makings.madeBeforeScan) << "a device was made before the devices were listed";
        EXPECT_EQ (makings.made, c.made);
    }
}

// A server that stops answering once kept the start waiting for the worker without end. The wait
// now ends after the patience, says so, and leaves the type without devices; the next scan lists
// with a fresh type while the old one is still stalled, which its worker frees should it return.
TEST (ScannedAheadDeviceType, AWorkerThatStallsIsGivenUpAndTheNextScanUsesAFreshType)
{
    // Long enough for a fresh type's worker to finish on a loaded machine.
    constexpr std::chrono::milliseconds patience { 1000 };
    struct Case
    {
        const char* what;
        bool stallsInScan; // else in making the device asked for ahead
        const char* said;
    };
    const Case cases[] = {
        { "the scan never ends", true, "Parlune: listing the Making audio devices took longer than 1 s" },
        { "the device made ahead never opens", false, "Parlune: opening the Making audio device took longer than 1 s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Makings makings;
        juce::WaitableEvent stall;
        auto type = std::make_unique<ambrel::ScannedAheadDeviceType> (
            std::make_unique<MakingType> (makings, c.stallsInScan ? &stall : nullptr, c.stallsInScan ? nullptr : &stall),
            [&makings] { return std::make_unique<MakingType> (makings, nullptr); }, patience);
        type->createAhead ("a", "b");

        testing::internal::CaptureStderr();
        type->scanForDevices();
        std::unique_ptr<juce::AudioIODevice> opened (type->createDevice ("a", "b"));
        const auto said = testing::internal::GetCapturedStderr();

        EXPECT_EQ (opened, nullptr);
        EXPECT_NE (said.find (c.said), std::string::npos) << said;
        EXPECT_TRUE (type->getDeviceNames (true).isEmpty());
        EXPECT_TRUE (type->getDeviceNames (false).isEmpty());
        EXPECT_EQ (makings.typesMade, 1);

        type->scanForDevices();
        EXPECT_EQ (makings.typesMade, 2) << "the next scan made a fresh type";
        EXPECT_EQ (type->getDeviceNames (true), juce::StringArray ({ "a", "b" }));
        opened.reset (type->createDevice ("a", "b"));
        EXPECT_NE (opened, nullptr) << "the fresh type opens devices";
        opened.reset();

        // Neither the type nor its end waits for the stalled worker.
        type.reset();
        EXPECT_EQ (makings.typesGone, 1);
        stall.signal();
        EXPECT_TRUE (waitUntil ("the stalled worker to free its type once it returned",
                                [&] { return makings.typesGone == 2 && makings.gone == makings.made; }));
    }
}

// A program that quits while the first scan still stalls waits for it no longer than any other
// wait does.
TEST (ScannedAheadDeviceType, AScanStillStalledAtTheEndIsGivenUpThere)
{
    Makings makings;
    juce::WaitableEvent stall;
    auto type = std::make_unique<ambrel::ScannedAheadDeviceType> (std::make_unique<MakingType> (makings, &stall),
                                                                  nullptr, std::chrono::milliseconds (1000));
    testing::internal::CaptureStderr();
    type.reset();
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_NE (said.find ("listing the Making audio devices took longer"), std::string::npos) << said;
    EXPECT_EQ (makings.typesGone, 0);

    stall.signal();
    EXPECT_TRUE (waitUntil ("the stalled worker to free its type once it returned", [&] { return makings.typesGone == 1; }));
}
