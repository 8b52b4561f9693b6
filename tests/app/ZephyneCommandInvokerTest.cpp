// The command invoker with the real audio service and selection, a stand-in UI host and recording
// stand-ins for the browser, the update check and quitting; the menu bar built on it; and the OSC
// receiver driving it end to end.
#include "app/ZephyneCommandInvoker.h"
#include "app/ZephyneMenuBarModel.h"
#include "audio/ZephyneAudioService.h"
#include "platform/WebBrowser.h"
#include "services/LocalisationManager.h"
#include "services/ZephyneOSCReciever.h"
#include "ui/AboutDialog.h"
#include "ui/OSSCreditsDialog.h"
#include "ui/UIHost.h"
#include "ui/UpdateDialog.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/OscDatagrams.h"
#include "tests/support/PupackTestSupport.h"
#include "tests/support/RemoteControlSupport.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/Waiting.h"
#include "tests/support/WebPages.h"
#include "tests/support/WidgetPictures.h"

#include <random>
#include <string>
#include <vector>

using namespace testsupport;
using ambrel::ZephyneCommandInvoker;

namespace
{
// The recording and menu tests loop over this, so each runs once per mode.
const RunMode allModes[] { RunMode::normal, RunMode::client, RunMode::develop };

// Records each showSettings call as "show" or "hide" and answers isSettingsShown from the last
// one, so toggling the settings can be checked as a sequence of calls.
class StandInHost : public ambrel::UIHost
{
public:
    void showSettings (bool show) override
    {
        calls.add (show ? "show" : "hide");
        shown = show;
    }
    bool isSettingsShown() const override { return shown; }
    int getUIReferenceHeight() const override { return 1800; }

    juce::StringArray calls;
    bool shown = false;
};

// Two targets, three packages, listed by name: Brindle Low, Quill Bright, Quill Soft.
const BundledPackages& packages()
{
    // Built once on first use and shared by every session. The packages are added out of name
    // order, so the by-name order the model-number cases expect has to come from the library, not
    // from these calls.
    static const BundledPackages bundled = []
    {
        BundledPackages b;
        b.add ("quill-soft.ppc", { "Quill", "Soft" });
        b.add ("brindle-low.ppc", { "Brindle", "Low" });
        b.add ("quill-bright.ppc", { "Quill", "Bright" });
        return b;
    }();
    return bundled;
}

// One run: the audio service, the library in the given mode with the service as its output, and
// the invoker over both.
struct Session
{
    // Members are built in declaration order, not initialiser order, so home, launch and card
    // already exist when the body runs.
    explicit Session (RunMode mode)
        : launch (mode, &packages())
    {
        ambrel::PupackManager::Environment environment;
        environment.runMode = mode;
        environment.language = "en";
        environment.store = &launch.store;
        environment.alerts = &launch.alerts;
        environment.resources = packages().table();
        // The library is handed the service as its output, and rebuildItems fills the selector
        // before the invoker is built over it.
        library = std::make_unique<ambrel::PupackManager> (&launch.file, &service, environment);
        selector().rebuildItems();

        // A running device, as a take needs one.
        EXPECT_TRUE (card.open());

        // Each outside effect lands in this session's recorders. The browser goes to the recording
        // opener, update checks become "manual" or "automatic", quitting bumps a counter, and
        // warnings are stored as title, newline, message, which the recording tests match with
        // startsWith.
        ZephyneCommandInvoker::Environment commands;
        commands.runMode = mode;
        commands.browser = &opener.browser;
        commands.checkForUpdates = [this] (bool manual) { checks.add (manual ? "manual" : "automatic"); };
        commands.quit = [this] { ++quits; };
        commands.warn = [this] (const juce::String& title, const juce::String& message)
        { warnings.add (title + "\n" + message); };
        invoker = std::make_unique<ZephyneCommandInvoker> (service, selector(), host, commands);
    }

    // The invoker, which holds the library's selector, is dropped first, then the library. Both go
    // before the host, opener and card they were given, which default reverse order would destroy
    // before the library.
    ~Session()
    {
        invoker.reset();
        library.reset();
    }

    ambrel::PupackSelectorViewModel& selector() { return *library->getPupackSelectorViewModel(); }

    // Returns the invoker's answer for whether the id was handled, not whether anything changed.
    bool perform (int id) { return invoker->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    // Reads the first parameter of that processor node; the mute processors read 1.0 when muted
    // and 0.0 when not.
    float parameter (ProcessorType type)
    {
        return service.getProcessorNode (type)->getProcessor()->getParameters()[0]->getValue();
    }

    bool isBypassed() { return service.getProcessorNode (ProcessorType::Larynth)->isBypassed(); }

    // Declared first, so it is built before and destroyed after every member that writes files
    // under its folder.
    ScopedHome home;
    Launch launch;
    ServiceOnFakeDevice card;
    // A reference into card, not a second service: the invoker and the library drive the service
    // that processes the fake device's blocks.
    ambrel::ZephyneAudioService& service = card.service;
    std::unique_ptr<ambrel::PupackManager> library;
    StandInHost host;
    RecordingWebBrowser opener;
    juce::StringArray checks;
    int quits = 0;
    juce::StringArray warnings;
    std::unique_ptr<ZephyneCommandInvoker> invoker;
};

// Counts the desktop's top-level components that the predicate accepts, which shows whether a
// dialog is on screen.
int countShowing (const std::function<bool (juce::Component*)>& isKind)
{
    int n = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (isKind (juce::Desktop::getInstance().getComponent (i)))
            ++n;
    return n;
}
} // namespace

TEST (CommandInvoker, ListsTheCommandsWithTheirNamesAndDefaultKeys)
{
    testsupport::ScopedUILanguage english ("en");
    Session session (RunMode::normal);
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    struct Case
    {
        int id;
        const char* name;
        juce::KeyPress key;
        bool active = true;
    };

    // Ctrl with 1–9 picks a model, Ctrl+0 turns bypass on, space toggles mute and Alt+F4 quits.
    // Mute on and mute off alone have no key.
    const Case cases[] {
        { 1, "Select Model Order 1", { '1', ctrl, 0 } },
        { 5, "Select Model Order 5", { '5', ctrl, 0 } },
        { 9, "Select Model Order 9", { '9', ctrl, 0 } },
        { 10, "Change Bypass On", { '0', ctrl, 0 } },
        { 11, "Change Mute On", {} },
        { 12, "Change Mute Off", {} },
        { 13, "Change Mute On/Off", { juce::KeyPress::spaceKey, 0, 0 } },
        { 14, "Start/Stop Recording", { 'r', ctrl, 0 } },
        { 15, "Show Settings UI", { ',', ctrl, 0 } },
        { 16, "Parlune Version Information...", {} },
        { 17, "Acknowledgements...", {} },
        // The shipped table has no help page addresses: these are shown greyed out.
        { 18, "User Guide", {}, false },
        { 19, "About Zephyne", {}, false },
        { 20, "End User License Agreement", {}, false },
        { 21, "Privacy Policy", {}, false },
        { 22, "Guidelines for using Characters", {}, false },
        { 23, "Check Update...", {} },
        { 24, "Exit Parlune", { juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0 } },
    };

    juce::Array<juce::CommandID> all;
    session.invoker->getAllCommands (all);
    juce::Array<juce::CommandID> oneTo24;
    for (int id = 1; id <= 24; ++id)
        oneTo24.add (id);
    // The list must be exactly 1 to 24 in order. Number 25 is performable (see the next test) but
    // never listed.
    EXPECT_EQ (all, oneTo24);

    // The keys as the command manager maps them.
    juce::ApplicationCommandManager manager;
    // Registering builds the manager's key mappings from each command's defaultKeypresses, so
    // findCommandForKeyPress checks the same key through a second path.
    manager.registerAllCommandsForTarget (session.invoker.get());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        juce::ApplicationCommandInfo info (c.id);
        session.invoker->getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_TRUE (info.description.isEmpty() && info.categoryName.isEmpty());
        // The flags must be exactly 0 or exactly isDisabled, so any extra flag such as a tick
        // fails.
        EXPECT_EQ (info.flags, c.active ? 0 : juce::ApplicationCommandInfo::isDisabled);

        if (c.key.isValid())
        {
            ASSERT_EQ (info.defaultKeypresses.size(), 1);
            EXPECT_EQ (info.defaultKeypresses[0], c.key);
            EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress (c.key), c.id);
        }
        else
        {
            EXPECT_TRUE (info.defaultKeypresses.isEmpty());
        }
    }

    EXPECT_EQ (manager.getCommandForID (25), nullptr);
}

TEST (CommandInvoker, AnswersFalseOnlyOutsideItsNumbers)
{
    Session session (RunMode::develop);
    // The edges lie just outside 1..25: 0 and 26, plus a negative and a far value.
    for (int id : { -1, 0, 26, 1000 })
        EXPECT_FALSE (session.perform (id)) << id;

    // 25 does nothing and counts as handled.
    session.service.setMute (true);
    EXPECT_TRUE (session.perform (CommandID::noCommand));
    EXPECT_EQ (session.parameter (ProcessorType::VoiceMute), 1.0f);
    EXPECT_TRUE (session.host.calls.isEmpty() && session.opener.opened.isEmpty() && session.checks.isEmpty());
    EXPECT_EQ (session.quits, 0);
}

TEST (CommandInvoker, MuteCommandsSetVoiceAndBackgroundTogether)
{
    Session session (RunMode::normal);
    session.service.setVoiceMute (false);
    session.service.setBGMMute (true); // out of step: the voice leads

    struct Step
    {
        int id;
        float muted;
    };

    // Trace: the voice is unmuted, so the first toggle mutes both (1.0), and the next unmutes both
    // (0.0). Mute-on twice stays at 1.0, mute-off gives 0.0, and a final toggle gives 1.0. Voice
    // and background always match after each step.
    for (const auto& step : { Step { CommandID::changeMuteOnOff, 1.0f }, Step { CommandID::changeMuteOnOff, 0.0f },
                              Step { CommandID::changeMuteOn, 1.0f }, Step { CommandID::changeMuteOn, 1.0f },
                              Step { CommandID::changeMuteOff, 0.0f }, Step { CommandID::changeMuteOnOff, 1.0f } })
    {
        EXPECT_TRUE (session.perform (step.id));
        EXPECT_EQ (session.parameter (ProcessorType::VoiceMute), step.muted);
        EXPECT_EQ (session.parameter (ProcessorType::BGMMute), step.muted);
    }
}

TEST (CommandInvoker, ModelNumbersSelectIntoTheSelectedSlotAndEndTheBypass)
{
    struct Case
    {
        RunMode mode;
        int id;
        const char* selected; // null: nothing happens
    };

    // Normal: the N-th target's first narrator; other modes: the package listed N-th.
    const Case cases[] {
        { RunMode::normal, 1, "brindlelow" },  { RunMode::normal, 2, "quillbright" }, { RunMode::normal, 3, nullptr },
        { RunMode::develop, 1, "brindlelow" }, { RunMode::develop, 3, "quillsoft" },  { RunMode::client, 4, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (modeName (c.mode)) + " " + juce::String (c.id));
        Session session (c.mode);
        // Slot 1 is selected, so the command's choice must land there. Its identifier is kept to
        // show that a command which selects nothing leaves it alone.
        session.selector().setSelectedSlot (1);
        const auto before = session.selector().getSlotIdentifier (1);

        // Bypass is turned on first, so the test can see a successful selection end it and a
        // failed one leave it on.
        EXPECT_TRUE (session.perform (CommandID::changeBypassOn));
        EXPECT_TRUE (session.isBypassed());

        // The answer is true even when nothing gets selected, because the number is the invoker's
        // own.
        EXPECT_TRUE (session.perform (c.id));
        EXPECT_EQ (session.selector().getSlotIdentifier (1), c.selected != nullptr ? c.selected : before);
        EXPECT_EQ (session.isBypassed(), c.selected == nullptr);
    }
}

TEST (CommandInvoker, RecordsOnlyInTheDevelopMode)
{
    for (auto mode : allModes)
    {
        SCOPED_TRACE (modeName (mode));
        Session session (mode);
        const auto folder = session.home.folder.getChildFile ("takes");
        folder.createDirectory();
        session.service.setRecordingDirectory (folder.getFullPathName());

        // The command counts as handled in every mode, but only develop mode starts a take.
        EXPECT_TRUE (session.perform (CommandID::startStopRecording));
        EXPECT_EQ (session.service.isRecording(), mode == RunMode::develop);
        // A block of audio, so that the take has something to keep.
        juce::AudioBuffer<float> block (4, 256);
        block.clear();
        session.card.process (block);

        EXPECT_TRUE (session.perform (CommandID::startStopRecording));
        EXPECT_FALSE (session.service.isRecording());
        // Develop mode leaves exactly one file; the other modes write nothing at all.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), mode == RunMode::develop ? 1 : 0);
    }
}

// A take that cannot start is not left to look as if it were recording: a warning names the
// folder. The user's documents folder, the default, is made when it is missing.
TEST (CommandInvoker, ATakeThatCannotStartIsReportedNamingTheFolder)
{
    testsupport::ScopedUILanguage english ("en");
    Session session (RunMode::develop);
    // The documents folder must lie inside the scoped home and be absent, so that the case which
    // expects it to be made can see it was.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.isAChildOf (session.home.folder));
    ASSERT_FALSE (documents.exists());

    struct Case
    {
        const char* what;
        juce::File folder;
        bool records;
        bool deviceStops = false; // on its own, as JACK's does when its server goes
    };
    const auto aFile = session.home.folder.getChildFile ("a file");
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));
    const auto takes = session.home.folder.getChildFile ("takes");
    ASSERT_TRUE (takes.createDirectory());
    // The first two folders are unusable, the documents folder is made on demand, and the last
    // case has a good folder but a closed device. Only the third records.
    const Case cases[] = {
        { "a chosen folder that is gone", session.home.folder.getChildFile ("gone"), false },
        { "a file where the folder should be", aFile, false },
        { "the documents folder, missing", documents, true },
        { "no device running", takes, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        session.warnings.clear();
        // The device stays closed after this, which is why this case comes last.
        if (c.deviceStops)
            session.card.device()->close();
        // The setter accepts every path, even a missing one or a file; the failure only shows when
        // the take tries to start.
        ASSERT_TRUE (session.service.setRecordingDirectory (c.folder.getFullPathName()));
        EXPECT_TRUE (session.perform (CommandID::startStopRecording));
        EXPECT_EQ (session.service.isRecording(), c.records);
        if (c.records)
        {
            EXPECT_TRUE (session.warnings.isEmpty());
            // The take's file, named by createRecordingFileName, exists as soon as recording
            // starts.
            EXPECT_TRUE (c.folder.getChildFile (ambrel::ZephyneAudioService::createRecordingFileName()).existsAsFile());
            EXPECT_TRUE (session.perform (CommandID::startStopRecording));
            EXPECT_TRUE (session.warnings.isEmpty()) << "stopping warns of nothing";
        }
        else
        {
            ASSERT_EQ (session.warnings.size(), 1);
            EXPECT_TRUE (session.warnings[0].startsWith ("Recording could not start\n"));
            EXPECT_TRUE (session.warnings[0].contains (c.folder.getFullPathName()));
        }
    }
    // After the closed-device case, the takes folder is still empty, so a start that fails leaves
    // no file behind.
    EXPECT_FALSE (cases[0].folder.exists()) << "a folder the user chose is never made";
    EXPECT_EQ (takes.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A take that stops without the user is not left to look as if it ran on: a warning names its
// file.
TEST (CommandInvoker, ATakeThatStopsWithoutTheUserIsReportedNamingTheFile)
{
    testsupport::ScopedUILanguage english ("en");
    Session session (RunMode::develop);
    const auto folder = session.home.folder.getChildFile ("takes");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (session.service.setRecordingDirectory (folder.getFullPathName()));

    EXPECT_TRUE (session.perform (CommandID::startStopRecording));
    ASSERT_TRUE (session.service.isRecording());
    const auto take = folder.getChildFile (ambrel::ZephyneAudioService::createRecordingFileName());
    ASSERT_TRUE (take.existsAsFile());

    // Removing the folder under a running take has to end it without any command, so the wait
    // pumps messages until the service stops itself.
    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_TRUE (pumpUntil ("the take to end", [&session] { return ! session.service.isRecording(); }));
    ASSERT_EQ (session.warnings.size(), 1);
    EXPECT_TRUE (session.warnings[0].startsWith ("Recording stopped\n"));
    EXPECT_TRUE (session.warnings[0].contains (take.getFullPathName()));

    // The next Ctrl+R starts a take again, where the folder is back.
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (session.perform (CommandID::startStopRecording));
    EXPECT_TRUE (session.service.isRecording());
    EXPECT_TRUE (session.perform (CommandID::startStopRecording));
    // Still only one warning: a restart followed by a stop by the user adds none.
    EXPECT_EQ (session.warnings.size(), 1);
}

TEST (CommandInvoker, RecordingWarningPictures)
{
    const auto folder = juce::File ("/home/someone/Recordings/Parlune takes/2026");
    struct Warning
    {
        const char* picture;
        // Points to one of the invoker's static functions that give a warning's title and message
        // for a file.
        std::pair<juce::String, juce::String> (*texts) (const juce::File&);
        juce::File named;
    };
    const Warning warnings[] = {
        { "dialog-recording-failed-", &ZephyneCommandInvoker::recordingFailedTexts, folder },
        { "dialog-recording-stopped-", &ZephyneCommandInvoker::recordingStoppedTexts,
          folder.getChildFile ("Zephyne_20261210(2).wav") },
    };
    // Each warning is drawn under every picture language, with that language's table and the
    // skin's look and feel.
    for (const auto& warning : warnings)
        for (const auto* language : testsupport::pictureLanguages)
        {
            testsupport::ScopedUILanguage table (language);
            testsupport::ScopedSkinLookAndFeel skin;
            const auto [title, message] = warning.texts (warning.named);
            EXPECT_TRUE (message.contains (warning.named.getFullPathName()));
            // A title that still begins with the key's prefix means the key came back
            // untranslated.
            EXPECT_FALSE (title.startsWith ("Recording_")) << "no translation for " << language;

            juce::AlertWindow box (title, message, juce::MessageBoxIconType::WarningIcon);
            box.addButton (TRANS ("General_OK"), 1);
            // The saved picture must show something drawn, not a single flat colour.
            const auto picture = testsupport::savePicture (box, juce::String (warning.picture) + language);
            EXPECT_FALSE (testsupport::isOneFlatColour (picture));
        }
}

TEST (CommandInvoker, SettingsWebPagesUpdateCheckAndQuitGoThroughTheirHosts)
{
    testsupport::ScopedUILanguage english ("en");
    Session session (RunMode::client);

    // The host starts hidden, so two performs must record show then hide: the command flips the
    // host's state.
    EXPECT_TRUE (session.perform (CommandID::showSettingsUI));
    EXPECT_TRUE (session.perform (CommandID::showSettingsUI));
    EXPECT_EQ (session.host.calls, juce::StringArray ({ "show", "hide" }));

    // The shipped table has no addresses: nothing opens.
    for (int id = CommandID::openUserGuide; id <= CommandID::openGuidelineUsingCharacters; ++id)
        EXPECT_TRUE (session.perform (id));
    // The page commands still count as handled even when nothing opens.
    EXPECT_TRUE (session.opener.opened.isEmpty());

    {
        // A build with addresses opens each page; where no opener is installed, an alert says so.
        ScopedTranslations table (
            ScopedTranslations::Texts { { "URL_UserGuideWinECStore", "https://www.example.org/guide/" },
                                        { "URL_Zephyne", "https://www.example.org/zephyne/" },
                                        { "URL_EULA", "https://www.example.org/eula/" },
                                        { "URL_PrivacyPolicy", "https://www.example.org/privacy/" },
                                        { "URL_GuidelineUsingCharacters", "https://www.example.org/characters/" } });

        // With the table set, each page command becomes enabled and opens its own address, in
        // command order.
        for (int id = CommandID::openUserGuide; id <= CommandID::openGuidelineUsingCharacters; ++id)
        {
            juce::ApplicationCommandInfo info (id);
            session.invoker->getCommandInfo (id, info);
            EXPECT_EQ (info.flags, 0) << id;
            EXPECT_TRUE (session.perform (id));
        }
        EXPECT_EQ (session.opener.opened,
                   juce::StringArray ({ "https://www.example.org/guide/", "https://www.example.org/zephyne/",
                                        "https://www.example.org/eula/", "https://www.example.org/privacy/",
                                        "https://www.example.org/characters/" }));
        EXPECT_TRUE (alertsShown().isEmpty());

        // With no opener installed, the command shows exactly one alert that carries the address.
        // The alert is dismissed and the opener restored before the next steps.
        session.opener.openerInstalled = false;
        EXPECT_TRUE (session.perform (CommandID::openEULA));
        const auto alerts = alertsShown();
        ASSERT_EQ (alerts.size(), 1);
        EXPECT_TRUE (textOf (*alerts[0]).contains ("https://www.example.org/eula/"));
        dismissAlerts();
        session.opener.openerInstalled = true;
    }

    // Whatever a translation file says, only a plain web address is opened.
    session.opener.opened.clear();
    // The new table is passed as a raw pointer to setCurrentMappings, which takes ownership. One
    // value is a script scheme and the other holds a "$(" placeholder. Neither opens, and no alert
    // shows either.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: en\n\"URL_EULA\" = \"javascript:alert(1)\"\n\"URL_Zephyne\" = \"https://a.org/$(id)\"\n", false));
    EXPECT_TRUE (session.perform (CommandID::openEULA));
    EXPECT_TRUE (session.perform (CommandID::openZephyneSite));
    EXPECT_TRUE (session.opener.opened.isEmpty());
    EXPECT_TRUE (alertsShown().isEmpty());

    // A check from the menu reaches the callback as manual.
    EXPECT_TRUE (session.perform (CommandID::checkUpdate));
    EXPECT_EQ (session.checks, juce::StringArray ("manual"));
    {
        // Refused while an update dialog is open.
        ambrel::UpdateDialog open ("1.3.0", "notes", "https://a.org/", false, false, &session.opener.browser);
        // While an update dialog object is alive, the check is refused but still counts as
        // handled, so the list stays at one.
        EXPECT_TRUE (session.perform (CommandID::checkUpdate));
        EXPECT_EQ (session.checks.size(), 1);
    }

    // Quitting goes only through the quit callback, once per command.
    EXPECT_TRUE (session.perform (CommandID::exitApp));
    EXPECT_EQ (session.quits, 1);
}

TEST (CommandInvoker, AboutAndAcknowledgementsOpenOnceAndCloseWithReturn)
{
    Session session (RunMode::normal);

    struct Case
    {
        int id;
        std::function<bool (juce::Component*)> isKind;
    };

    const Case cases[] {
        { CommandID::showAbout, [] (juce::Component* c) { return dynamic_cast<ambrel::AboutDialog*> (c) != nullptr; } },
        { CommandID::showAcknowledgements,
          [] (juce::Component* c) { return dynamic_cast<ambrel::OSSCreditsDialog*> (c) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        int showingInside = 0, showingAfterSecond = 0;

        // The dialog is expected to run modally inside perform, so the checks are queued
        // beforehand and run within that loop. Pressing return on the modal component's peer
        // closes the dialog and lets perform return.
        juce::MessageManager::callAsync (
            [&]
            {
                showingInside = countShowing (c.isKind);

                // A second request while it shows returns at once and opens nothing.
                session.perform (c.id);
                showingAfterSecond = countShowing (c.isKind);

                auto* dialog = juce::Component::getCurrentlyModalComponent();
                dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            });

        EXPECT_TRUE (session.perform (c.id));
        // The dialog was shown once, a second request did not add another, and none is left once
        // perform returns.
        EXPECT_EQ (showingInside, 1);
        EXPECT_EQ (showingAfterSecond, 1);
        EXPECT_EQ (countShowing (c.isKind), 0);
    }
}

TEST (CommandInvoker, OscMessagesDriveTheCommands)
{
    Session session (RunMode::develop);

    ambrel::ZephyneOSCReciever::Environment environment;
    environment.runMode = RunMode::develop;
    environment.store = &session.launch.store;
    ambrel::ZephyneOSCReciever receiver (environment);
    receiver.setCommandInvoker (session.invoker.get());

    // Binding to port 0 lets the system pick a free port. The probe then releases it so that the
    // receiver can bind it.
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    const int port = probe.getBoundPort();
    probe.shutdown();
    receiver.setPortNumber (port);
    receiver.connect();
    ASSERT_TRUE (receiver.isConnected());

    // Runs the oscsend program with just an address and no arguments, and expects an exit status
    // of 0.
    const auto send = [port] (const char* address) {
        EXPECT_EQ (run ({ "oscsend", "127.0.0.1", std::to_string (port), address }), 0);
    };

    // In develop mode /VOICE3 picks the third package by name and ends the bypass set here.
    session.perform (CommandID::changeBypassOn);
    send ("/VOICE3");
    EXPECT_TRUE (pumpUntil ("/VOICE3 to choose the third model",
                            [&] { return session.selector().getSelectedSlotIdentifier() == "quillsoft"; }));
    EXPECT_FALSE (session.isBypassed());

    // The lowercase address is sent ahead of /MUTEON. Once the mute has landed the selection is
    // still the third package, so /voice1 selected nothing.
    send ("/voice1");
    send ("/MUTEON");
    EXPECT_TRUE (
        pumpUntil ("/MUTEON to mute the voice", [&] { return session.parameter (ProcessorType::VoiceMute) == 1.0f; }));
    EXPECT_EQ (session.parameter (ProcessorType::BGMMute), 1.0f);
    EXPECT_EQ (session.selector().getSelectedSlotIdentifier(), "quillsoft");

    send ("/MUTEOFF");
    EXPECT_TRUE (pumpUntil ("/MUTEOFF to unmute the background",
                            [&] { return session.parameter (ProcessorType::BGMMute) == 0.0f; }));
    EXPECT_EQ (session.parameter (ProcessorType::VoiceMute), 0.0f);
}

// Mute commands sent together, fewer than the receiver keeps waiting, while the program is busy:
// once they are performed, voice and background are in the state the last one sent.
TEST (CommandInvoker, MuteCommandsSentTogetherEndInTheLastStateSent)
{
    Session session (RunMode::client);

    // Counts what the receiver hands on, so the test knows when all of it has been performed.
    struct Counting : ambrel::CommandSink
    {
        explicit Counting (ambrel::CommandSink& sink)
            : next (sink)
        {
        }
        bool performCommand (int id) override
        {
            ++performed;
            return next.performCommand (id);
        }
        ambrel::CommandSink& next;
        size_t performed = 0;
    } counting (*session.invoker);

    ambrel::ZephyneOSCReciever::Environment environment;
    environment.runMode = RunMode::client;
    environment.store = &session.launch.store;
    ambrel::ZephyneOSCReciever receiver (environment);
    receiver.setCommandInvoker (&counting);
    const int port = freeUdpPort();
    ASSERT_TRUE (receiver.setPortNumber (port));
    receiver.connect();
    ASSERT_TRUE (receiver.isConnected());
    juce::DatagramSocket sender;

    // Mute on or off at random, ending one way or the other; the longest fills the queue exactly.
    const auto sequence = [] (size_t length, unsigned seed, bool last)
    {
        std::mt19937 random (seed);
        std::vector<bool> on (length);
        for (size_t i = 0; i + 1 < length; ++i)
            on[i] = random() % 2 == 0;
        on.back() = last;
        return on;
    };
    constexpr size_t capacity = ambrel::ZephyneOSCReciever::commandQueueCapacity;
    const std::vector<bool> cases[] {
        { true, false },
        { false, true },
        { true, true, false },
        sequence (100, 1, true),
        sequence (capacity - 1, 2, false),
        sequence (capacity, 3, true),
        sequence (capacity, 4, false),
    };

    for (const auto& on : cases)
    {
        SCOPED_TRACE (std::to_string (on.size()) + " commands, the last " + (on.back() ? "on" : "off"));
        // The mute starts opposite to the last command sent, so the final state can only come from
        // that command being performed.
        session.service.setMute (! on.back());
        counting.performed = 0;

        // The message loop does not run while they arrive.
        std::vector<std::string> datagrams;
        // Every datagram is built first and sent in one go, so none is handled between the sends.
        for (const bool mute : on)
            datagrams.push_back (oscMessage (mute ? "/MUTEON" : "/MUTEOFF"));
        ASSERT_TRUE (sendAllRead (sender, port, datagrams));

        // The wait needs as many performed commands as were sent, so none may be dropped or merged
        // on the way.
        ASSERT_TRUE (pumpUntil ("every mute command performed", [&] { return counting.performed == on.size(); }));
        const float expected = on.back() ? 1.0f : 0.0f;
        EXPECT_EQ (session.parameter (ProcessorType::VoiceMute), expected);
        EXPECT_EQ (session.parameter (ProcessorType::BGMMute), expected);
    }
}

TEST (MenuBar, TheSameTwoMenusInEveryRunMode)
{
    testsupport::ScopedUILanguage english ("en");

    for (auto mode : allModes)
    {
        SCOPED_TRACE (modeName (mode));
        Session session (mode);
        juce::ApplicationCommandManager manager;
        manager.registerAllCommandsForTarget (session.invoker.get());
        // The first command target lets invokeDirectly below reach the invoker.
        manager.setFirstCommandTarget (session.invoker.get());

        ambrel::ZephyneMenuBarModel model;
        // Until a command manager is set, the model builds empty menus.
        EXPECT_EQ (model.getMenuForIndex (0, "FIle").getNumItems(), 0); // no command manager yet
        model.setCommandManager (&manager);

        EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ({ "FIle", "Help" }));

        // Each item: its command number and text, or "-" for a separator.
        const auto items = [&model] (int index)
        {
            juce::StringArray list;
            // The name is left empty here, so only the index chooses the menu.
            const auto menu = model.getMenuForIndex (index, {});
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                list.add (item.isSeparator ? juce::String ("-") : juce::String (item.itemID) + " " + item.text);
            }
            return list;
        };

        EXPECT_EQ (items (0), juce::StringArray ({ "23 Check Update...", "-", "24 Exit Parlune" }));
        // The Help menu is not in number order: pages 18 to 22 come first, then 17, a separator,
        // and 16 last.
        EXPECT_EQ (items (1),
                   juce::StringArray ({ "18 User Guide", "19 About Zephyne", "20 End User License Agreement",
                                        "21 Privacy Policy", "22 Guidelines for using Characters",
                                        "17 Acknowledgements...", "-", "16 Parlune Version Information..." }));
        // Any index past the two names gives an empty menu.
        EXPECT_TRUE (items (2).isEmpty());

        // Choosing quit ends the application through the command.
        EXPECT_TRUE (manager.invokeDirectly (CommandID::exitApp, false));
        // One quit per session, counted by the callback, not by the application closing.
        EXPECT_EQ (session.quits, 1);
    }
}
