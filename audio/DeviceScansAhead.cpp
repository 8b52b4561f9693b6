/*
 * Keeps the one live instance in a file-level pointer that the static functions reach it through.
 * The constructor wraps each type a device manager would make in a ScannedAheadDeviceType, with a
 * factory that makes a fresh type of the same name. take() hands the types over and clears the
 * pointer, so after it createStoredDeviceAhead and a second take() do nothing.
 */
#include "audio/DeviceScansAhead.h"

#include "audio/ScannedAheadDeviceType.h"

namespace ambrel
{

namespace
{
DeviceScansAhead* current = nullptr;

juce::OwnedArray<juce::AudioIODeviceType> typesAsADeviceManagerMakesThem()
{
    juce::OwnedArray<juce::AudioIODeviceType> made;
    // A throwaway device manager is built only for its list of types, so the list matches what a
    // real one creates.
    juce::AudioDeviceManager().createAudioDeviceTypes (made);
    return made;
}

// Another type of this name, as a device manager makes it.
std::unique_ptr<juce::AudioIODeviceType> makeType (const juce::String& name)
{
    auto made = typesAsADeviceManagerMakesThem();
    for (int i = 0; i < made.size(); ++i)
        if (made[i]->getTypeName() == name)
            return std::unique_ptr<juce::AudioIODeviceType> (made.removeAndReturn (i));
    return nullptr;
}
} // namespace

DeviceScansAhead::DeviceScansAhead()
{
    jassert (current == nullptr);
    current = this;

    auto made = typesAsADeviceManagerMakesThem();
    for (auto* type : made)
        types.add (new ScannedAheadDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type),
                                               [name = type->getTypeName()] { return makeType (name); }));
    // clear (false) drops the pointers without deleting them, since each type now belongs to its
    // wrapper.
    made.clear (false);
}

DeviceScansAhead::~DeviceScansAhead()
{
    // take() may already have cleared the pointer, and then it is left alone.
    if (current == this)
        current = nullptr;
}

void DeviceScansAhead::createStoredDeviceAhead (const juce::XmlElement& storedSetup)
{
    if (current == nullptr)
        return;

    // The names as the device manager reads them back.
    auto inputName = storedSetup.getStringAttribute ("audioInputDeviceName");
    auto outputName = storedSetup.getStringAttribute ("audioOutputDeviceName");
    // A single audioDeviceName, when present, stands for both input and output.
    if (const auto both = storedSetup.getStringAttribute ("audioDeviceName"); both.isNotEmpty())
        inputName = outputName = both;
    if (inputName.isEmpty() && outputName.isEmpty())
        return;

    const auto typeName = storedSetup.getStringAttribute ("deviceType");
    // Only a type named as the stored deviceType, and only if it is a ScannedAheadDeviceType, is
    // asked to make the device.
    for (auto* type : current->types)
        if (type->getTypeName() == typeName)
            if (auto* ahead = dynamic_cast<ScannedAheadDeviceType*> (type))
                ahead->createAhead (outputName, inputName);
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
