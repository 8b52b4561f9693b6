#pragma once
// A machine as the program meets it in the process tests and the pictures: its screens, a home
// folder of its own, a locale, a local update server that answers that this version is current,
// and JACK's dummy device (or no device at all); and speech played into the program's inputs.

#include "tests/support/ApplicationProcess.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/UpdateServer.h"
#include "tests/support/VirtualDisplay.h"

#include <functional>
#include <memory>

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

    bool isReady() const
    {
        return display.isRunning() && x.isOpen() && server.isRunning() && (jack == nullptr || jack->running);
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

// The test speech in a loop into the program's voice and background inputs, once its JACK
// client exists.
class SpeechIntoTheProgram
{
public:
    SpeechIntoTheProgram()
    {
        const auto samples = readMono16 (speechFixture ("low", 44100));
        voice = std::make_unique<JackVoiceClient> (std::vector<float> (samples.begin(), samples.end()), 0);
    }

    // Waits for the program's ports; true when the speech reaches all of them.
    bool connect (int milliseconds = 15000)
    {
        if (! voice->isActive())
            return false;

        int connected = 0;
        const char* inputs[] = { "Parlune:in_1", "Parlune:in_3", "Parlune:in_4" };
        for (int waited = 0; connected < 3 && waited < milliseconds; waited += 50)
        {
            if (voice->connectPorts (voice->voicePort(), inputs[connected]))
                ++connected;
            else
                juce::Thread::sleep (50);
        }
        return connected == 3;
    }

    std::unique_ptr<JackVoiceClient> voice;
};

// Waits for a condition on the program, moving the pointer over its window meanwhile.
inline bool waitMovingPointer (XSession& x, unsigned long window, const std::function<bool()>& done,
                               int milliseconds = 10000)
{
    for (int waited = 0; waited < milliseconds; waited += 200)
    {
        if (pumpUntil (done, 200))
            return true;
        x.movePointer (window);
    }
    return done();
}

// Closes the window as its close button does and waits for the program to end; its exit code.
inline std::optional<int> closeAndWait (XSession& x, unsigned long window, ApplicationProcess& program,
                                        int milliseconds = 30000)
{
    x.requestClose (window);
    waitMovingPointer (
        x, window, [&program] { return ! program.isRunning(); }, milliseconds);
    return program.waitForExit (0);
}

// Gives the window the keyboard focus, as a click into it would, and types there.
inline bool focus (unsigned long window) { return xdotool ({ "windowfocus", "--sync", std::to_string (window) }); }

// The pointer then moves over the window, so that keys an Xlib call of the program has already
// queued are read (see XSession::movePointer).
// A window the keys close may be gone by then: the pointer moves only where it still is.
inline bool pressKeys (unsigned long window, const std::string& keys)
{
    if (! (focus (window) && xdotool ({ "key", "--clearmodifiers", keys })))
        return false;

    const auto id = std::to_string (window);
    for (auto* position : { "12", "14" })
    {
        juce::Thread::sleep (100);
        xdotool ({ "mousemove", "--window", id, position, position });
    }
    juce::Thread::sleep (100);
    return true;
}

} // namespace testsupport
