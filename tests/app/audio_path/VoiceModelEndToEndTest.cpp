// The whole way of a voice through the application as a user drives it: a fresh HOME, the audio
// service on a JACK device, the package library with the built-in packages, a model chosen by
// its number, and a voice sung into the input port. The chosen model's pitch ratio must be
// heard on the output.
#include "audio/ZephyneAudioService.h"
#include "services/PropertiesFileManager.h"
#include "services/PupackManager.h"
#include "services/PupackSelectorViewModel.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/PupackTestSupport.h"
#include "tests/support/TestSignals.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

using ambrel::PropertiesFileManager;
using ambrel::PupackManager;
using ambrel::ZephyneAudioService;
using testsupport::pump;
using testsupport::pumpUntil;

namespace
{
// A JACK client of the test's own: plays one period of a voice in a loop from its output port
// and records what reaches its input port. The library is loaded at run time, as the audio
// service's own JACK device does.
class VoiceClient
{
public:
    VoiceClient (std::vector<float> voicePeriod, size_t captureLength)
        : period (std::move (voicePeriod))
        , captured (captureLength, 0.0f)
    {
        library = dlopen ("libjack.so.0", RTLD_NOW);
        if (library == nullptr || ! resolve())
            return;

        jack_status_t status {};
        client = open ("parlune-voice", JackNoStartServer, &status);
        if (client == nullptr)
            return;

        voiceOut = registerPort (client, "voice", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        captureIn = registerPort (client, "capture", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (voiceOut == nullptr || captureIn == nullptr || setProcess (client, &VoiceClient::process, this) != 0
            || activate (client) != 0)
            return;

        rate = (double) sampleRateOf (client);
        active = true;
    }

    ~VoiceClient()
    {
        if (client != nullptr)
            closeClient (client);
        if (library != nullptr)
            dlclose (library);
    }

    bool isActive() const { return active; }
    double getSampleRate() const { return rate; }
    std::string voicePort() const { return portName (voiceOut); }
    std::string capturePort() const { return portName (captureIn); }
    bool connectPorts (const std::string& source, const std::string& destination)
    {
        return connect (client, source.c_str(), destination.c_str()) == 0;
    }

    void startCapture() { capturing.store (true); }
    bool captureComplete() const { return written.load() == captured.size(); }
    const std::vector<float>& getCaptured() const { return captured; }

private:
    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<VoiceClient*> (arg);
        auto* out = static_cast<float*> (self.getBuffer (self.voiceOut, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = self.period[self.phase];
            self.phase = (self.phase + 1) % self.period.size();
        }

        if (self.capturing.load())
        {
            const auto* in = static_cast<const float*> (self.getBuffer (self.captureIn, frames));
            const auto start = self.written.load();
            const auto count = std::min ((size_t) frames, self.captured.size() - start);
            std::copy (in, in + count, self.captured.begin() + (long) start);
            self.written.store (start + count);
        }
        return 0;
    }

    template <typename Function>
    bool find (Function& f, const char* name)
    {
        f = reinterpret_cast<Function> (dlsym (library, name));
        return f != nullptr;
    }

    bool resolve()
    {
        return find (open, "jack_client_open") && find (closeClient, "jack_client_close")
               && find (registerPort, "jack_port_register") && find (setProcess, "jack_set_process_callback")
               && find (activate, "jack_activate") && find (connect, "jack_connect")
               && find (getBuffer, "jack_port_get_buffer") && find (nameOf, "jack_port_name")
               && find (sampleRateOf, "jack_get_sample_rate");
    }

    std::string portName (jack_port_t* port) const { return port != nullptr ? nameOf (port) : ""; }

    decltype (&jack_client_open) open = nullptr;
    decltype (&jack_client_close) closeClient = nullptr;
    decltype (&jack_port_register) registerPort = nullptr;
    decltype (&jack_set_process_callback) setProcess = nullptr;
    decltype (&jack_activate) activate = nullptr;
    decltype (&jack_connect) connect = nullptr;
    decltype (&jack_port_get_buffer) getBuffer = nullptr;
    decltype (&jack_port_name) nameOf = nullptr;
    decltype (&jack_get_sample_rate) sampleRateOf = nullptr;

    void* library = nullptr;
    jack_client_t* client = nullptr;
    jack_port_t* voiceOut = nullptr;
    jack_port_t* captureIn = nullptr;
    double rate = 0;
    bool active = false;

    // Touched by JACK's process thread only, apart from the atomics.
    const std::vector<float> period;
    size_t phase = 0;
    std::vector<float> captured;
    std::atomic<bool> capturing { false };
    std::atomic<size_t> written { 0 };
};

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
    ASSERT_TRUE (server.running) << "could not start jackd with the dummy backend";

    // The settings as the application keeps them: a file in the fresh HOME, nothing stored yet.
    juce::PropertiesFile settings (PropertiesFileManager::getDefaultSettingsFile(),
                                   PropertiesFileManager::getSettingsFileOptions());
    auto* store = PropertiesFileManager::getInstance();
    store->setPropertiesFile (&settings);
    store->loadSettings();

    auto service = std::make_unique<ZephyneAudioService>();
    int rebuilt = 0;
    service->onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    auto& devices = service->getDeviceManager();

    // The device page: JACK. The routing panel: the first input carries the voice, then the
    // device closes and reopens.
    devices.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_TRUE (pumpUntil (
        [&devices]
        {
            auto* device = devices.getCurrentAudioDevice();
            return device != nullptr && device->getTypeName() == "JACK";
        }));
    service->getRouting().voice = 0;
    const int rebuildsBefore = rebuilt;
    devices.closeAudioDevice();
    devices.restartLastAudioDevice();
    ASSERT_TRUE (pumpUntil ([&] { return rebuilt > rebuildsBefore && devices.getCurrentAudioDevice() != nullptr; }));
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
    auto library = std::make_unique<PupackManager> (&settings, service.get(), environment);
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
    VoiceClient voice (sawtoothPeriod ((int) (48000 / voiceF0), 0.5), 48000);
    ASSERT_TRUE (voice.isActive()) << "could not open a JACK client";
    ASSERT_EQ (voice.getSampleRate(), 48000);
    ASSERT_TRUE (voice.connectPorts (voice.voicePort(), "JUCEJack:in_1"));
    ASSERT_TRUE (voice.connectPorts ("JUCEJack:out_1", voice.capturePort()));

    // Past the engine's start-up silence and the shifter's first crossfades.
    pump (1500);
    voice.startCapture();
    ASSERT_TRUE (pumpUntil ([&voice] { return voice.captureComplete(); }));

    const auto& output = voice.getCaptured();
    const auto level = *std::max_element (output.begin(), output.end(),
                                          [] (float a, float b) { return std::abs (a) < std::abs (b); });
    ASSERT_GT (std::abs (level), 0.01f) << "no voice on the output";

    const double ratio = testsupport::measureF0 (output.data(), (int) output.size(), 48000) / voiceF0;
    EXPECT_NEAR (ratio, expected->pitch, 0.03 * expected->pitch) << expected->identifier;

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
    store->saveSettings();
    store->setPropertiesFile (nullptr);
}
