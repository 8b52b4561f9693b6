#pragma once

namespace ambrel
{

class ZephyneAudioService;

// Makes the service answer createDeviceSelector with the settings panel's audio device page on
// its device manager and routing record.
void installDeviceSelectorFactory (ZephyneAudioService& service);

} // namespace ambrel
