// A device type scanned on a worker thread from the moment it is made: the device manager's own
// scan waits for that one rather than listing the devices again, and everything else is the
// wrapped type's.
#include "audio/ScannedAheadDeviceType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
    ambrel::ScannedAheadDeviceType type (std::move (counting));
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
