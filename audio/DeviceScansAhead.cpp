#include "audio/DeviceScansAhead.h"

#include "audio/ScannedAheadDeviceType.h"

namespace ambrel
{

namespace
{
DeviceScansAhead* current = nullptr;
}

DeviceScansAhead::DeviceScansAhead()
{
    jassert (current == nullptr);
    current = this;

    juce::OwnedArray<juce::AudioIODeviceType> made;
    juce::AudioDeviceManager().createAudioDeviceTypes (made);
    for (auto* type : made)
        types.add (new ScannedAheadDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type)));
    made.clear (false);
}

DeviceScansAhead::~DeviceScansAhead()
{
    if (current == this)
        current = nullptr;
}

juce::OwnedArray<juce::AudioIODeviceType> DeviceScansAhead::take()
{
    juce::OwnedArray<juce::AudioIODeviceType> taken;
    if (current != nullptr)
    {
        taken.swapWith (current->types);
        current = nullptr;
    }
    return taken;
}

} // namespace ambrel
