// The program itself, started as a user starts it, under a virtual display of the test's own with
// a fresh HOME, a local update server and JACK's dummy device: what it shows, what it saves and
// when, and how it ends.
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/RunningApplication.h"
#include "tests/support/WavHeaderClaim.h"
#include "tests/support/WavReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using ambrel::PropertiesFileManager;
using namespace testsupport;

namespace
{
// The names of the sections the file holds, in name order, one text.
juce::String sectionNames (const juce::File& settings)
{
    juce::StringArray names;
    for (const auto& [name, element] : readSettingsSections (settings))
        names.add (name);
    names.sort (false);
    return names.joinIntoString (" ");
}

// The skin keeps the framework's menu bar height.
int menuBarHeight() { return juce::LookAndFeel_V4().getDefaultMenuBarHeight(); }

const juce::String noProcessors = "no AudioProcessorParameters section";

// The voice's and the background's mute as the settings file holds them.
juce::String storedMutes (const juce::File& settings)
{
    auto sections = readSettingsSections (settings);
    const auto& processors = sections["AudioProcessorParameters"];
    if (processors == nullptr)
        return noProcessors;
    auto value = [&processors] (const char* name)
    {
        return juce::String (name) + "="
               + (processors->hasAttribute (name)
                      ? juce::String (juce::roundToInt (processors->getDoubleAttribute (name)))
                      : "(none)");
    };
    return value ("VoiceMuteState") + " " + value ("BGMMuteState");
}

// One period of a 400 Hz tone at 48000 Hz.
std::vector<float> toneOf400Hz()
{
    std::vector<float> period (120);
    for (size_t i = 0; i < period.size(); ++i)
        period[i] = 0.25f
                    * (float) std::sin (2 * juce::MathConstants<double>::pi * (double) i / (double) period.size());
    return period;
}

// Whether the process's main thread blocks SIGTERM, SIGINT and SIGHUP, as /proc shows it.
bool holdsTerminationSignals (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("SigBlk:", 0) == 0)
        {
            const auto blocked = std::stoull (line.substr (7), nullptr, 16);
            const auto wanted = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
            return (blocked & wanted) == wanted;
        }
    return false;
}

// Holds once the listening client has heard nothing above -60 dBFS for a second on end.
struct QuietForASecond
{
    JackVoiceClient& listener;
    std::chrono::steady_clock::time_point quietSince = std::chrono::steady_clock::now();

    bool operator()()
    {
        const auto now = std::chrono::steady_clock::now();
        if (listener.takePeak() > 0.001f)
            quietSince = now;
        return now - quietSince >= std::chrono::seconds (1);
    }
};
} // namespace

TEST (ApplicationRun, FirstStartShowsTheDefaultWindowAndWritesEverySectionOfItsRunMode)
{
    // No device was chosen yet: the device manager keeps no set-up of the user's. The client and
    // develop modes keep their own selection and the list of packages referenced in place.
    const juce::String common = "AudioProcessorParameters AudioRecorderSetup AudioRoutingSetup BootLog OSCSetup ";
    const std::pair<RunMode, juce::String> modes[] = {
        { RunMode::normal, common + "PupackMetaDataForNormal PupackSelectorSlotForNormal" },
        { RunMode::client, common + "PupackMetaDataForDevelop PupackPathList PupackSelectorSlotForDevelop" },
        { RunMode::develop, common + "PupackMetaDataForDevelop PupackPathList PupackSelectorSlotForDevelop" },
    };

    for (const auto& [mode, expected] : modes)
    {
        SCOPED_TRACE ((int) mode);
        Machine machine;
        ASSERT_TRUE (machine.isReady());
        RunModeInstallation installation (mode);

        ApplicationProcess parlune (installation.program);
        const auto window = machine.x.waitForWindow (mainWindowTitle);
        ASSERT_NE (window, 0u) << parlune.output();

        // 1920 x 1080: the content area is 1344 x 840, below the menu bar.
        EXPECT_EQ (machine.x.boundsOf (window).getWidth(), 1344);
        EXPECT_EQ (machine.x.boundsOf (window).getHeight(), 840 + menuBarHeight());

        // The end of start-up saves; every owner has written its sections by then.
        ASSERT_TRUE (
            waitUntil ("the settings file that start-up saves", [&] { return machine.settings().existsAsFile(); }));
        EXPECT_EQ (sectionNames (machine.settings()), expected) << parlune.output();

        EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();
        EXPECT_EQ (sectionNames (machine.settings()), expected) << parlune.output();
        auto sections = readSettingsSections (machine.settings());
        ASSERT_NE (sections["BootLog"], nullptr);
        EXPECT_EQ (sections["BootLog"]->getStringAttribute ("ApplicationVersion"), "1.2.0");
        // The framework's own count of objects left behind (debug builds).
        EXPECT_FALSE (parlune.output().contains ("Leaked objects detected")) << parlune.output();
    }
}

TEST (ApplicationRun, TooSmallAScreenShowsTheStartupErrorAndQuits)
{
    // 665 plus the menu bar does not fit into 680.
    Machine machine ("1280x680");
    ASSERT_TRUE (machine.isReady());

    ApplicationProcess parlune;
    const auto error = machine.x.waitForWindow ("Startup Error");
    ASSERT_NE (error, 0u) << parlune.output();
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), 0u);

    ASSERT_TRUE (pressKeys (error, "Return"));
    ASSERT_TRUE (
        waitMovingPointer (machine.x, error, "the program to end after Return", [&] { return ! parlune.isRunning(); }));
    EXPECT_EQ (parlune.waitForExit (0), 0) << parlune.output();
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), 0u);

    // Start-up still ran to its end: the boot log is saved, no service was made.
    EXPECT_EQ (sectionNames (machine.settings()), "BootLog");
}

TEST (ApplicationRun, SettingsOfANewerVersionStayUntouchedWhenTheUserQuits)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    writeSettingsSections (machine.settings(),
                           { { "BootLog", R"(<BOOTLOG ApplicationVersion="1.3.0" UnixTimeMillis="1"/>)" },
                             { "OSCSetup", R"(<OSCSETUP PortNumber="53999" BindAddress="127.0.0.1"/>)" } });
    juce::MemoryBlock before;
    ASSERT_TRUE (machine.settings().loadFileAsData (before));

    ApplicationProcess parlune;
    const auto question = machine.x.waitForWindow ("An older version of Parlune is about to be launched.");
    ASSERT_NE (question, 0u) << parlune.output();

    // Escape answers "Quit Parlune".
    ASSERT_TRUE (pressKeys (question, "Escape"));
    ASSERT_TRUE (waitMovingPointer (machine.x, question, "the program to end after Escape",
                                    [&] { return ! parlune.isRunning(); }));
    EXPECT_EQ (parlune.waitForExit (0), 0) << parlune.output();
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), 0u);

    juce::MemoryBlock after;
    ASSERT_TRUE (machine.settings().loadFileAsData (after));
    EXPECT_TRUE (after == before);
}

// A second instance ends before it touches the audio devices: with a JACK client library that
// never finishes closing a client (a stand-in), one that listed them would wait for it.
TEST (ApplicationRun, ASecondInstanceEndsAtOnce)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());

    ApplicationProcess first;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << first.output();

    for (bool stallingJack : { false, true })
    {
        SCOPED_TRACE (stallingJack ? "a JACK that never answers" : "JACK");
        std::optional<ScopedEnvironment> jackLibrary;
        if (stallingJack)
            jackLibrary.emplace ("LD_LIBRARY_PATH", PARLUNE_STALLING_JACK_FOLDER);
        ApplicationProcess second;
        ASSERT_TRUE (waitUntil ("the second instance to end", [&] { return ! second.isRunning(); }));
        EXPECT_EQ (second.waitForExit (0), 0) << second.output();
        // Not the bounded wait for a listing given up, which would also let it end.
        EXPECT_FALSE (second.output().contains ("took longer than")) << second.output();
    }
    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), window);

    first.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit(), 0) << first.output();
}

// SIGTERM from the session, SIGINT from the terminal (Ctrl+C) and SIGHUP from a closed terminal
// each end the program as its quit command does, settings saved and exit code 0: the moment it
// can first take one (long before its window), and once it runs. Early ones killed it, or reached
// the framework's own handler, which quits without saving; SIGHUP killed it at any time.
TEST (ApplicationRun, TerminationSignalsEarlyOrLateEndItAsAQuitDoes)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());

    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        for (bool early : { true, false })
        {
            SCOPED_TRACE (std::string (::strsignal (signal)) + (early ? ", early" : ", late"));
            machine.settings().deleteFile();

            ApplicationProcess parlune;
            if (early)
            {
                ASSERT_TRUE (waitUntil ("the program to hold the termination signals",
                                        [&] { return holdsTerminationSignals (parlune.getPid()); }, generousMs,
                                        [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }))
                    << parlune.output();
            }
            else
            {
                ASSERT_NE (machine.x.waitForWindow (mainWindowTitle), 0u) << parlune.output();
                ASSERT_TRUE (waitUntil ("the settings file that start-up saves",
                                        [&] { return machine.settings().existsAsFile(); }));
                // So that only the quit can write it again.
                ASSERT_TRUE (machine.settings().deleteFile());
            }
            parlune.signal (signal);

            EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
            auto sections = readSettingsSections (machine.settings());
            EXPECT_NE (sections["BootLog"], nullptr) << parlune.output();
            EXPECT_NE (sections["AudioProcessorParameters"], nullptr) << parlune.output();
        }
}

TEST (ApplicationRun, ClosingLosingTheFocusAndSIGTERMSaveEverything)
{
    enum class Way
    {
        closeButton,
        focusLoss,
        terminate
    };

    for (auto way : { Way::closeButton, Way::focusLoss, Way::terminate })
    {
        SCOPED_TRACE ((int) way);
        Machine machine;
        ASSERT_TRUE (machine.isReady());
        // Running audio on the dummy device while the program goes.
        writeSettingsSections (machine.settings(), jackDeviceSections());

        ApplicationProcess parlune;
        const auto window = machine.x.waitForWindow (mainWindowTitle);
        ASSERT_NE (window, 0u) << parlune.output();

        // The end of start-up saves the processors' values, the mutes off.
        ASSERT_TRUE (waitUntil ("the processors' values that start-up saves",
                                [&] { return storedMutes (machine.settings()) != noProcessors; }))
            << parlune.output();
        EXPECT_EQ (storedMutes (machine.settings()), "VoiceMuteState=0 BGMMuteState=0");

        // A tone into the voice and background inputs comes out; Space mutes both, and the
        // outputs fall silent. Nothing is saved yet.
        SoundIntoTheProgram tone (toneOf400Hz());
        ASSERT_TRUE (tone.connect (true)) << parlune.output();
        ASSERT_TRUE (waitUntil ("the tone to come out of the program", [&] { return tone.voice->takePeak() > 0.01f; }))
            << parlune.output();
        ASSERT_TRUE (pressKeys (window, "space"));
        ASSERT_TRUE (waitMovingPointer (machine.x, window,
                                        "the program's outputs to stay silent for a second after Space",
                                        QuietForASecond { *tone.voice }))
            << parlune.output();
        ASSERT_EQ (storedMutes (machine.settings()), "VoiceMuteState=0 BGMMuteState=0");
        const juce::String mutesStored = "VoiceMuteState=1 BGMMuteState=1";
        auto voiceMuteStored = [&] { return storedMutes (machine.settings()) == mutesStored; };

        switch (way)
        {
            case Way::closeButton: EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output(); break;
            case Way::focusLoss:
            {
                const auto other = machine.x.mapOtherWindow();
                ASSERT_TRUE (focus (other));
                EXPECT_TRUE (waitMovingPointer (machine.x, window, "the mutes saved once the window lost the focus",
                                                voiceMuteStored));
                EXPECT_TRUE (parlune.isRunning());
                parlune.signal (SIGTERM);
                EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
                break;
            }
            case Way::terminate:
                parlune.signal (SIGTERM);
                EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
                break;
        }

        EXPECT_EQ (storedMutes (machine.settings()), mutesStored);
        EXPECT_FALSE (parlune.output().contains ("Leaked objects detected")) << parlune.output();
        EXPECT_EQ (sectionNames (machine.settings()),
                   "AudioDeviceSetup AudioProcessorParameters AudioRecorderSetup AudioRoutingSetup BootLog OSCSetup "
                   "PupackMetaDataForNormal PupackSelectorSlotForNormal");
    }
}

// A program killed during a take (a crash, SIGKILL) leaves the file as it was at that moment: its
// header counts all but the last moments of the audio on disk, so players find the take.
TEST (ApplicationRun, KilledFourSecondsIntoATakeItLeavesATakeThatPlays)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    const auto takes = machine.home.folder.getChildFile ("takes");
    ASSERT_TRUE (takes.createDirectory());
    auto sections = jackDeviceSections();
    sections["AudioRecorderSetup"] = "<RECORDERSETUP Directory=\"" + takes.getFullPathName() + "\"/>";
    writeSettingsSections (machine.settings(), sections);

    RunModeInstallation develop (RunMode::develop);
    ApplicationProcess parlune (develop.program);
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();

    ASSERT_TRUE (pressKeys (window, "ctrl+r"));
    juce::File take;
    ASSERT_TRUE (waitMovingPointer (machine.x, window, "the take's file, after Ctrl+R",
                                    [&]
                                    {
                                        take = takes.findChildFiles (juce::File::findFiles, false).getFirst();
                                        return take.existsAsFile();
                                    }))
        << parlune.output();
    // Four seconds of 48000 Hz stereo 16-bit audio on disk, past the header.
    ASSERT_TRUE (waitUntil ("four seconds of the take on disk",
                            [&] { return take.getSize() >= readWavHeaderClaim (take).dataStart + 4 * 48000 * 4; }))
        << parlune.output();

    parlune.signal (SIGKILL);
    EXPECT_EQ (parlune.waitForExit(), 128 + SIGKILL);
    const auto claim = readWavHeaderClaim (take);
    EXPECT_TRUE (claim.claimsNoMoreThanTheFileHolds()) << claim;
    EXPECT_GE (claim.seconds (48000), 3.0) << claim;
    const auto reader = openWav (take);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000);
    EXPECT_GE (reader->lengthInSamples, 3 * 48000);
}

TEST (ApplicationRun, WithoutAnAudioDeviceItShowsTheCautionsAndQuitsCleanly)
{
    Machine machine ("1920x1080", false);
    ASSERT_TRUE (machine.isReady());

    ApplicationProcess parlune;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();

    // The caution banner's red strip across the top of the content.
    auto isAlertRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 120; };
    const int y = menuBarHeight() + 40;
    EXPECT_TRUE (waitUntil ("the caution banner's red strip",
                            [&] { return isAlertRed (machine.x.capture (window).getPixelAt (300, y)); }));

    parlune.signal (SIGINT);
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
    EXPECT_TRUE (machine.settings().existsAsFile());
}

TEST (ApplicationRun, AStalledUpdateServerDelaysTheStartOnlyUntilTheCheckGivesUp)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    ScopedEnvironment stalled ("PARLUNE_UPDATE_URL", machine.server.address ("stall"));

    // The stand-in server holds the request for two minutes. The check gives up once no byte has
    // come for its connection limit (5 s; the request is seen a moment after it was sent), at its
    // deadline (10 s) at the latest; the bound above leaves a sanitized program on a busy machine
    // time to show the warning and still lies far below the stall.
    ApplicationProcess parlune;
    ASSERT_TRUE (waitUntil (
        "the program's request to the update server", [&] { return machine.server.wasAsked ("stall"); },
        programStartMs))
        << parlune.output();
    const auto asked = std::chrono::steady_clock::now();
    const auto warning = machine.x.waitForWindow ("Update confirmation error");
    ASSERT_NE (warning, 0u) << parlune.output();
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - asked;
    EXPECT_GE (waited.count(), 4.0);
    EXPECT_LT (waited.count(), 60.0);
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), 0u);

    ASSERT_TRUE (pressKeys (warning, "Return"));
    EXPECT_TRUE (waitMovingPointer (machine.x, warning, "the main window once the warning was answered",
                                    [&] { return machine.x.findWindow (mainWindowTitle) != 0; }))
        << parlune.output();

    parlune.signal (SIGTERM);
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
}
