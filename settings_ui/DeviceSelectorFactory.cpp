/*
 * Registers a factory that builds the audio device page on the service's device manager and
 * routing record.
 */
#include "settings_ui/DeviceSelectorFactory.h"

#include "settings_ui/ZephyneAudioDeviceSelector.h"

#include "audio/ZephyneAudioService.h"

namespace ambrel
{

void installDeviceSelectorFactory (ZephyneAudioService& service)
{
    service.setDeviceSelectorFactory (
        [] (ZephyneAudioService& s)
        { return std::make_unique<ZephyneAudioDeviceSelector> (s.getDeviceManager(), &s.getRouting()); });
}

} // namespace ambrel
