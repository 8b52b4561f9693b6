#pragma once
// A machine as the program meets it in the process tests and the pictures: its screens, a home
// folder of its own, a locale, a local update server that answers that this version is current,
// and JACK's dummy device (or no device at all); and speech played into the program's inputs.

#include "tests/support/ApplicationProcess.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/UpdateServer.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Waiting.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport
{

inline constexpr const char* mainWindowTitle = "Parlune";

struct Machine
{
    explicit Machine (const std::string& screen = "1920x1080", bool withDevice = true,
                      const char* localeName = "en_US.UTF-8")
        : display (screen)
        , locale ("LC_ALL", localeName)
    {
        server.serve ("version_tracker.xml", trackerDocument ("1.2.0", "1.0.0", { english() }));
        if (withDevice)
            jack = std::make_unique<JackDummyServer>();
        else
            noDevice = std::make_unique<NoJackServer>();
    }

    static Language english()
    {
        return { "en", "Nothing new.", "https://example.com/info", "https://example.com/download" };
    }

    // Success once everything is there; else what is missing.
    ::testing::AssertionResult isReady() const
    {
        if (! display.isRunning())
            return ::testing::AssertionFailure() << "the virtual display did not start";
        if (! x.isOpen())
            return ::testing::AssertionFailure() << "no connection to the virtual display";
        if (! server.isRunning())
            return ::testing::AssertionFailure() << "the update server did not start";
        if (jack != nullptr && ! jack->isRunning())
            return ::testing::AssertionFailure() << jack->whyNotRunning();
        return ::testing::AssertionSuccess();
    }

    juce::File settings() const { return home.folder.getChildFile (".config/Parlune/Parlune.settings"); }

    VirtualDisplay display;
    XSession x;
    ScopedHome home;
    UpdateServer server;
    ScopedEnvironment updateAddress { "PARLUNE_UPDATE_URL", server.address ("version_tracker.xml") };
    ScopedEnvironment locale;
    std::unique_ptr<JackDummyServer> jack;
    std::unique_ptr<NoJackServer> noDevice;
};

// The sections that open the dummy device with the voice on input 1 and a stereo background on
// inputs 3 and 4.
inline std::map<juce::String, juce::String> jackDeviceSections()
{
    return { { "AudioDeviceSetup", jackDeviceSetupText() }, { "AudioRoutingSetup", jackRoutingText() } };
}

// A sound in a loop (the test speech unless another is given) into the program's voice and
// background inputs, and a client listening to its two outputs.
class SoundIntoTheProgram
{
public:
    explicit SoundIntoTheProgram (std::vector<float> period = speech())
        : voice (std::make_unique<JackVoiceClient> (std::move (period), 0))
    {
    }

    static std::vector<float> speech()
    {
        const auto samples = readMono16 (speechFixture ("low", 44100));
        return { samples.begin(), samples.end() };
    }

    // Waits for the program's ports, which it makes once its device is open, and connects the
    // sound to its inputs 1, 3 and 4 (and its outputs to the listening port, when asked).
    ::testing::AssertionResult connect (bool listen = false)
    {
        if (! voice->isActive())
            return ::testing::AssertionFailure() << "the test's JACK client did not start";

        std::vector<std::pair<std::string, std::string>> wanted { { voice->voicePort(), "JUCEJack:in_1" },
                                                                  { voice->voicePort(), "JUCEJack:in_3" },
                                                                  { voice->voicePort(), "JUCEJack:in_4" } };
        if (listen)
            for (auto* output : { "JUCEJack:out_1", "JUCEJack:out_2" })
                wanted.emplace_back (output, voice->capturePort());

        size_t connected = 0;
        return waitUntil (
            "the program's JACK ports, to connect the test sound to them",
            [&]
            {
                while (connected < wanted.size()
                       && voice->connectPorts (wanted[connected].first, wanted[connected].second))
                    ++connected;
                return connected == wanted.size();
            },
            generousMs, [] { std::this_thread::sleep_for (std::chrono::milliseconds (50)); });
    }

    std::unique_ptr<JackVoiceClient> voice;
};

// Waits for a condition on the program, moving the pointer over its window meanwhile (the program
// reads what an Xlib call of its own has already queued only once more arrives; see
// XSession::movePointer).
inline ::testing::AssertionResult waitMovingPointer (XSession& x, unsigned long window, const std::string& what,
                                                     const std::function<bool()>& done, int deadlineMs = generousMs)
{
    return waitUntil (what, done, deadlineMs,
                      [&x, window]
                      {
                          pump (100);
                          x.movePointer (window);
                      });
}

// Closes the window as its close button does and waits for the program to end; its exit code.
inline std::optional<int> closeAndWait (XSession& x, unsigned long window, ApplicationProcess& program)
{
    x.requestClose (window);
    EXPECT_TRUE (waitMovingPointer (x, window, "the program to end once its window was closed",
                                    [&program] { return ! program.isRunning(); }));
    return program.waitForExit (0);
}

// Gives the window the keyboard focus, as a click into it would, and types there.
inline bool focus (unsigned long window) { return xdotool ({ "windowfocus", "--sync", std::to_string (window) }); }

// Types the keys into the window and moves the pointer over it, where it still is (the keys may
// close it). The key's effect is the caller's to wait for, with waitMovingPointer: the pointer
// moving meanwhile lets the program read keys that an Xlib call of its own has already queued.
inline bool pressKeys (unsigned long window, const std::string& keys)
{
    if (! (focus (window) && xdotool ({ "key", "--clearmodifiers", keys })))
        return false;
    const auto id = std::to_string (window);
    xdotool ({ "mousemove", "--window", id, "12", "12" });
    return true;
}

} // namespace testsupport
