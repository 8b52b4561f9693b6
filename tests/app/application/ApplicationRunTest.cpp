// The program itself, started as a user starts it, under a virtual display of the test's own with
// a fresh HOME, a local update server and JACK's dummy device: what it shows, what it saves and
// when, and how it ends.
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/RunningApplication.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <utility>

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

// The window's picture once the start has painted it whole: two captures a moment apart agree.
juce::Image settledPicture (XSession& x, unsigned long window)
{
    auto picture = x.capture (window);
    waitMovingPointer (x, window,
                       [&]
                       {
                           juce::Thread::sleep (200);
                           return samePixels (std::exchange (picture, x.capture (window)), picture);
                       });
    return picture;
}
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
        ASSERT_TRUE (pumpUntil ([&] { return machine.settings().existsAsFile(); }));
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
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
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
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), 0u);

    juce::MemoryBlock after;
    ASSERT_TRUE (machine.settings().loadFileAsData (after));
    EXPECT_TRUE (after == before);
}

TEST (ApplicationRun, ASecondInstanceEndsAtOnce)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());

    ApplicationProcess first;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << first.output();

    ApplicationProcess second;
    EXPECT_EQ (second.waitForExit (5000), 0) << second.output();
    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), window);

    first.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit(), 0) << first.output();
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

        auto voiceMuteStored = [&machine]
        {
            auto sections = readSettingsSections (machine.settings());
            auto& processors = sections["AudioProcessorParameters"];
            return processors != nullptr && processors->getDoubleAttribute ("VoiceMuteState") == 1.0
                   && processors->getDoubleAttribute ("BGMMuteState") == 1.0;
        };

        // Space mutes the voice and the background, which the window shows (nothing else moves
        // there without input); nothing is saved yet.
        ASSERT_TRUE (pumpUntil ([&] { return machine.settings().existsAsFile(); }));
        const auto unmuted = settledPicture (machine.x, window);
        ASSERT_TRUE (pressKeys (window, "space"));
        ASSERT_TRUE (waitMovingPointer (machine.x, window,
                                        [&] { return ! samePixels (machine.x.capture (window), unmuted); }));
        ASSERT_FALSE (voiceMuteStored());

        switch (way)
        {
            case Way::closeButton: EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output(); break;
            case Way::focusLoss:
            {
                const auto other = machine.x.mapOtherWindow();
                ASSERT_TRUE (focus (other));
                EXPECT_TRUE (waitMovingPointer (machine.x, window, voiceMuteStored, 5000));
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

        EXPECT_TRUE (voiceMuteStored());
        EXPECT_FALSE (parlune.output().contains ("Leaked objects detected")) << parlune.output();
        EXPECT_EQ (sectionNames (machine.settings()),
                   "AudioDeviceSetup AudioProcessorParameters AudioRecorderSetup AudioRoutingSetup BootLog OSCSetup "
                   "PupackMetaDataForNormal PupackSelectorSlotForNormal");
    }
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
    EXPECT_TRUE (pumpUntil ([&] { return isAlertRed (machine.x.capture (window).getPixelAt (300, y)); }, 5000));

    parlune.signal (SIGINT);
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
    EXPECT_TRUE (machine.settings().existsAsFile());
}

TEST (ApplicationRun, AStalledUpdateServerDelaysTheStartOnlyUntilTheCheckGivesUp)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    ScopedEnvironment stalled ("PARLUNE_UPDATE_URL", machine.server.address ("stall"));

    const auto started = juce::Time::getMillisecondCounter();
    ApplicationProcess parlune;
    const auto warning = machine.x.waitForWindow ("Update confirmation error", 30000);
    ASSERT_NE (warning, 0u) << parlune.output();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 15000u);
    EXPECT_EQ (machine.x.findWindow (mainWindowTitle), 0u);

    ASSERT_TRUE (pressKeys (warning, "Return"));
    EXPECT_NE (machine.x.waitForWindow (mainWindowTitle), 0u) << parlune.output();

    parlune.signal (SIGTERM);
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
}
