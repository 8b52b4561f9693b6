#pragma once
// Takes the device block feeder's place as the device manager's audio callback and hands every
// call on to it, so that a test or a benchmark sees each device block as the program runs it.
// The feeder stays the device's callback while it prepares the player for another block size,
// so a stand-in stays in its place across those preparations.
//
// The stand-in takes the place once it is whole (takePlace, after every constructor ran), since
// the device calls it from then on.

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

namespace testsupport
{

class InPlaceOfTheFeeder : public juce::AudioIODeviceCallback
{
public:
    InPlaceOfTheFeeder (juce::AudioDeviceManager& deviceManager, juce::AudioIODeviceCallback& deviceFeeder)
        : manager (deviceManager)
        , feeder (deviceFeeder)
    {
    }

    ~InPlaceOfTheFeeder() override
    {
        if (inPlace)
        {
            manager.removeAudioCallback (this);
            manager.addAudioCallback (&feeder);
        }
    }

    void takePlace()
    {
        if (std::exchange (inPlace, true))
            return;
        manager.removeAudioCallback (&feeder);
        manager.addAudioCallback (this);
    }

    InPlaceOfTheFeeder (const InPlaceOfTheFeeder&) = delete;
    InPlaceOfTheFeeder& operator= (const InPlaceOfTheFeeder&) = delete;

    // Overrides see the block around this call.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        feeder.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { feeder.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { feeder.audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { feeder.audioDeviceError (message); }

private:
    juce::AudioDeviceManager& manager;
    juce::AudioIODeviceCallback& feeder;
    bool inPlace = false;
};

} // namespace testsupport
