// A device type scanned on a worker thread from the moment it is made: the device manager's own
// scan waits for that one rather than listing the devices again, and everything else is the
// wrapped type's.
#include "audio/ScannedAheadDeviceType.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Lists one device per scan, named after the scan's number; the first scan takes a while.
class CountingType : public juce::AudioIODeviceType
{
public:
    explicit CountingType (std::atomic<int>& scanCount)
        : juce::AudioIODeviceType ("Counting")
        , scans (scanCount)
    {
    }

    void scanForDevices() override
    {
        if (scans == 0)
            juce::Thread::sleep (100);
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
    auto counting = std::make_unique<CountingType> (scans);
    auto* inner = counting.get();
    ambrel::ScannedAheadDeviceType type (std::move (counting));
    EXPECT_EQ (type.getTypeName(), "Counting");

    // As the device manager does: a scan before it asks anything. The one begun ahead is still
    // running; it is waited for, not repeated.
    type.scanForDevices();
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
