// Runs the audio service's full graph with a built-in voice model on JACK's dummy backend at
// 48000 Hz / 256 samples and reports the device's CPU use, its xruns, and the time each
// audio callback takes as a fraction of the callback's period.
//
//   device_bench [--seconds N]      (default 60)

#include "audio/ZephyneAudioService.h"
#include "package/Pupack.h"
#include "services/PropertiesFileManager.h"

#include "BinaryData.h"
#include "tests/support/JackTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000;
constexpr int block = 256;

// The service with a stopwatch between the device and the player.
class TimedService : public ambrel::ZephyneAudioService, private juce::AudioIODeviceCallback
{
public:
    explicit TimedService (size_t capacity)
        : durations (capacity)
    {
        deviceManager.removeAudioCallback (&player);
        deviceManager.addAudioCallback (this);
    }

    ~TimedService() override
    {
        deviceManager.removeAudioCallback (this);
        deviceManager.addAudioCallback (&player);
    }

    std::vector<double> takeDurations()
    {
        const auto n = std::min (count.load(), durations.size());
        return { durations.begin(), durations.begin() + (long) n };
    }

    void resetDurations() { count = 0; }

private:
    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        const auto start = juce::Time::getHighResolutionTicks();
        player.audioDeviceIOCallbackWithContext (in, numIn, out, numOut, numSamples, context);
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        const auto i = count.fetch_add (1);
        if (i < durations.size())
            durations[i] = seconds / (numSamples / rate);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { player.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { player.audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { player.audioDeviceError (message); }

    std::vector<double> durations;
    std::atomic<size_t> count { 0 };
};

double quantile (std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min<double> ((double) v.size() - 1, q * (double) v.size())];
}
} // namespace

int main (int argc, char** argv)
{
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string (argv[i]) == "--seconds")
            seconds = std::max (1, std::atoi (argv[i + 1]));

    const auto home = juce::File::createTempFile ("device_bench");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Takes its turn with the tests' servers (JACK client sockets are not per server).
    testsupport::JackDummyServer server;
    if (! server.running)
    {
        std::fprintf (stderr, "could not start jackd with the dummy backend\n");
        return 1;
    }

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        using ambrel::PropertiesFileManager;
        testsupport::storeJackDeviceSetup (*PropertiesFileManager::getInstance());

        int size = 0;
        const auto* data = BinaryData::getNamedResource ("brindle_lo_ppc", size);
        auto package = data != nullptr ? std::make_unique<Pupack> (data, (std::size_t) size, false) : nullptr;

        auto service = std::make_unique<TimedService> ((size_t) (seconds + 5) * (size_t) (rate / block));
        bool rebuilt = false;
        service->onGraphRebuilt = [&rebuilt] { rebuilt = true; };
        testsupport::pumpUntil ([&rebuilt] { return rebuilt; });

        auto* device = service->getDeviceManager().getCurrentAudioDevice();
        if (! rebuilt || device == nullptr || package == nullptr)
        {
            std::fprintf (stderr, "no device or no built-in package\n");
            status = 1;
        }
        else
        {
            service->setPupack (package.get());
            // A voice on the voice input: a click generator.
            const auto metro = testsupport::spawn (
                { "jack_metro", "-n", "metro", "-b", "300", "-f", "220", "-A", "0.3", "-D", "120" });
            for (int i = 0; i < 100 && testsupport::run ({ "jack_connect", "metro:300_bpm", "JUCEJack:in_1" }) != 0; ++i)
                juce::Thread::sleep (50);

            testsupport::pump (1000);
            const auto xrunsBefore = device->getXRunCount();
            service->resetDurations();

            double cpuSum = 0;
            for (int s = 0; s < seconds; ++s)
            {
                testsupport::pump (1000);
                cpuSum += service->getDeviceManager().getCpuUsage();
            }
            const auto xruns = device->getXRunCount() - xrunsBefore;
            const auto d = service->takeDurations();
            testsupport::stop (metro);

            std::printf ("callbacks=%zu seconds=%d\n", d.size(), seconds);
            std::printf ("p50_fraction=%.4f p99_fraction=%.4f max_fraction=%.4f\n", quantile (d, 0.5),
                         quantile (d, 0.99), d.empty() ? 0.0 : *std::max_element (d.begin(), d.end()));
            std::printf ("summary rate=%d block=%d cpu=%.3f xruns=%d p99_fraction=%.3f\n", (int) rate, block,
                         cpuSum / seconds, xruns, quantile (d, 0.99));
        }
        service.reset();
        PropertiesFileManager::deleteInstance();
    }

    home.deleteRecursively();
    return status;
}
