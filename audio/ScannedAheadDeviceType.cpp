#include "audio/ScannedAheadDeviceType.h"

#include <utility>

namespace ambrel
{

ScannedAheadDeviceType::ScannedAheadDeviceType (std::unique_ptr<juce::AudioIODeviceType> wrapped)
    : juce::AudioIODeviceType (wrapped->getTypeName())
    , type (std::move (wrapped))
{
    type->addListener (this);
    firstScan = std::async (std::launch::async, [t = type.get()] { t->scanForDevices(); });
}

ScannedAheadDeviceType::~ScannedAheadDeviceType()
{
    // A device made ahead that nobody took closes here.
    takeMadeAhead();
    if (firstScan.valid())
        firstScan.wait();
    type->removeListener (this);
}

void ScannedAheadDeviceType::scanForDevices()
{
    if (firstScan.valid())
    {
        std::exchange (firstScan, {}).get();
        return;
    }
    if (madeAhead.valid())
        madeAhead.wait();
    type->scanForDevices();
}

void ScannedAheadDeviceType::createAhead (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (madeAhead.valid() || ! firstScan.valid())
        return;

    aheadOutputName = outputDeviceName;
    aheadInputName = inputDeviceName;
    madeAhead = std::async (std::launch::async, [t = type.get(), scan = firstScan, outputDeviceName, inputDeviceName] {
        scan.wait();
        return std::unique_ptr<juce::AudioIODevice> (t->createDevice (outputDeviceName, inputDeviceName));
    });
}

std::unique_ptr<juce::AudioIODevice> ScannedAheadDeviceType::takeMadeAhead()
{
    return madeAhead.valid() ? madeAhead.get() : nullptr;
}

juce::StringArray ScannedAheadDeviceType::getDeviceNames (bool wantInputNames) const
{
    return type->getDeviceNames (wantInputNames);
}

int ScannedAheadDeviceType::getDefaultDeviceIndex (bool forInput) const { return type->getDefaultDeviceIndex (forInput); }

int ScannedAheadDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return type->getIndexOfDevice (device, asInput);
}

bool ScannedAheadDeviceType::hasSeparateInputsAndOutputs() const { return type->hasSeparateInputsAndOutputs(); }

juce::AudioIODevice* ScannedAheadDeviceType::createDevice (const juce::String& outputDeviceName,
                                                           const juce::String& inputDeviceName)
{
    if (auto ahead = takeMadeAhead(); ahead != nullptr && outputDeviceName == aheadOutputName
                                      && inputDeviceName == aheadInputName)
        return ahead.release();

    return type->createDevice (outputDeviceName, inputDeviceName);
}

void ScannedAheadDeviceType::audioDeviceListChanged() { callDeviceChangeListeners(); }

} // namespace ambrel
