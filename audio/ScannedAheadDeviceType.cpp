#include "audio/ScannedAheadDeviceType.h"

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
    if (firstScan.valid())
        firstScan.wait();
    type->removeListener (this);
}

void ScannedAheadDeviceType::scanForDevices()
{
    if (firstScan.valid())
        firstScan.get();
    else
        type->scanForDevices();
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
    return type->createDevice (outputDeviceName, inputDeviceName);
}

void ScannedAheadDeviceType::audioDeviceListChanged() { callDeviceChangeListeners(); }

} // namespace ambrel
