// The whole way of a voice through the application as a user drives it: a fresh HOME, the audio
// service on a JACK device, the package library with the built-in packages, a model chosen by
// its number, and a voice sung into the input port. The chosen model's pitch ratio must be
// heard on the output.
#include "audio/ZephyneAudioService.h"
#include "services/PupackManager.h"
#include "services/PupackSelectorViewModel.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/PupackTestSupport.h"
#include "tests/support/ScopedSettingsFile.h"
#include "tests/support/TestSignals.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

using ambrel::PupackManager;
using ambrel::ZephyneAudioService;
using testsupport::pumpUntil;

namespace
{
// One period of a band-limited sawtooth: a steady voiced sound with harmonics up to 4 kHz.
std::vector<float> sawtoothPeriod (int length, double amplitude)
{
    std::vector<float> x ((size_t) length, 0.0f);
    const int harmonics = length * 4000 / 48000;
    for (int i = 0; i < length; ++i)
    {
        double sum = 0;
        for (int k = 1; k <= harmonics; ++k)
            sum += ((k & 1) ? 1.0 : -1.0) / k * std::sin (2 * M_PI * k * i / length);
        x[(size_t) i] = (float) (amplitude * sum / 1.8);
    }
    return x;
}
} // namespace

TEST (VoiceModelEndToEnd, ModelThreeChosenByNumberShiftsTheVoiceOnAJackDevice)
{
    testsupport::ScopedHome home;
    testsupport::JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();

    // The settings as the application keeps them: a file in the fresh HOME, nothing stored yet.
    testsupport::ScopedSettingsFile settings;
    auto* store = &settings.store();

    auto service = std::make_unique<ZephyneAudioService>();
    int rebuilt = 0;
    service->onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    auto& devices = service->getDeviceManager();

    // The device page: JACK. The routing panel: the first input carries the voice, then the
    // device closes and reopens.
    devices.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_TRUE (pumpUntil ("the JACK device open",
                            [&devices]
                            {
                                auto* device = devices.getCurrentAudioDevice();
                                return device != nullptr && device->getTypeName() == "JACK";
                            }));
    service->getRouting().voice = 0;
    const int rebuildsBefore = rebuilt;
    devices.closeAudioDevice();
    devices.restartLastAudioDevice();
    ASSERT_TRUE (pumpUntil ("the graph rebuilt for the reopened device",
                            [&] { return rebuilt > rebuildsBefore && devices.getCurrentAudioDevice() != nullptr; }));
    ASSERT_TRUE (service->isVoiceInputConnected());
    ASSERT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000);

    // The package library writes out the built-in packages and lists them; the selection hands
    // the chosen one to the audio service. English names fix the order the numbers follow.
    testsupport::RecordingAlerts alerts;
    PupackManager::Environment environment;
    environment.runMode = RunMode::normal;
    environment.language = "en";
    environment.resources = embeddedResources();
    environment.store = store;
    environment.alerts = &alerts;
    auto library = std::make_unique<PupackManager> (&settings.file, service.get(), environment);
    ASSERT_EQ (library->getNumPupackInfos(), 18);
    auto& selector = *library->getPupackSelectorViewModel();
    selector.rebuildItems();
    EXPECT_EQ (service->getCurrentPupack(), nullptr);

    // Number 3 in the normal run mode: the third character by name, its first narrator by name.
    std::map<juce::String, std::map<juce::String, const PupackInfo*>> byTarget;
    std::set<double> pitchRatios;
    for (int i = 0; i < library->getNumPupackInfos(); ++i)
    {
        const auto* info = library->getPupackInfo (i);
        byTarget[info->target][info->narrator] = info;
        pitchRatios.insert (info->pitch);
    }
    ASSERT_GE (byTarget.size(), 3u);
    const auto* expected = std::next (byTarget.begin(), 2)->second.begin()->second;

    // A bypass left on from before: choosing a model by its number ends it.
    service->setLarynthBypassed (true);
    selector.selectModelByOrder (3);
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), expected->identifier);
    ASSERT_NE (service->getCurrentPupack(), nullptr);
    EXPECT_EQ (juce::String (service->getCurrentPupack()->getIdentifier()), expected->identifier);

    // A steady voice at 150 Hz into the voice input; the left output is recorded.
    constexpr double voiceF0 = 150;
    testsupport::JackVoiceClient voice (sawtoothPeriod ((int) (48000 / voiceF0), 0.5), 48000);
    ASSERT_TRUE (voice.isActive()) << "could not open a JACK client";
    ASSERT_EQ (voice.getSampleRate(), 48000);
    ASSERT_TRUE (voice.connectPorts (voice.voicePort(), "JUCEJack:in_1"));
    ASSERT_TRUE (voice.connectPorts ("JUCEJack:out_1", voice.capturePort()));

    // A second of the output recorded again until its pitch is the package's (within 3 %): past
    // the engine's start-up silence and the shifter's first crossfades.
    const auto& output = voice.getCaptured();
    float level = 0;
    double ratio = 0;
    EXPECT_TRUE (
        pumpUntil ("the voice at the pitch of the package chosen",
                   [&]
                   {
                       voice.startCapture();
                       if (! pumpUntil ("a second of the output", [&voice] { return voice.captureComplete(); }))
                           return false;
                       level = 0;
                       for (auto sample : output)
                           level = std::max (level, std::abs (sample));
                       ratio = testsupport::measureF0 (output.data(), (int) output.size(), 48000) / voiceF0;
                       return level > 0.01f && std::abs (ratio - expected->pitch) <= 0.03 * expected->pitch;
                   }))
        << expected->identifier << ": the last peak " << level << ", the last pitch ratio " << ratio
        << ", the package's " << expected->pitch;

    // The ratio tells this package from every other built-in one.
    const auto nearest = *std::min_element (pitchRatios.begin(), pitchRatios.end(),
                                            [ratio] (double a, double b)
                                            { return std::abs (a - ratio) < std::abs (b - ratio); });
    EXPECT_EQ (nearest, expected->pitch);
    EXPECT_TRUE (alerts.titles.isEmpty()) << alerts.titles.joinIntoString ("|");

    // Shutdown in the application's order: the service goes before the library that owns the
    // package it runs.
    service.reset();
    library.reset();
}
