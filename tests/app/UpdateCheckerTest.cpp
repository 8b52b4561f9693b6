// The update check against a local stand-in server: the decision, the download's limits, the
// answers that must end in a warning, the dialog's outcome in the settings, and the addresses
// the dialog may open.
#include "app/UpdateChecker.h"
#include "ParluneConfig.h"
#include "app/UpdateDecision.h"
#include "platform/WebBrowser.h"
#include "services/PropertiesFileManager.h"
#include "ui/SafeHyperlinkButton.h"
#include "ui/UpdateDialog.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/UpdateDialogNotes.h"
#include "tests/support/UpdateServer.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

using ambrel::PropertiesFileManager;
using ambrel::UpdateDialog;
using Failure = VersionTrackerDownload::Failure;
using testsupport::Language;
using testsupport::trackerDocument;
using testsupport::UpdateServer;

namespace
{
const Language english { "en", "Faster start.\\nFewer clicks.", "https://example.com/info",
                         "https://example.com/download" };

struct Box
{
    juce::MessageBoxIconType icon;
    juce::String title;
    juce::String message;
};

// One check's surroundings: a settings store, a browser whose launches are recorded, and the
// boxes and dialogs it shows.
struct Check
{
    Check()
    {
        environment.language = "en";
        environment.runningVersion = "1.2.0";
        environment.store = &store;
        environment.browser = &browser;
        environment.showMessage = [this] (juce::MessageBoxIconType icon, const juce::String& title,
                                          const juce::String& message) {
            boxes.push_back ({ icon, title, message });
        };
        environment.runDialog = [this] (UpdateDialog& dialog)
        {
            ++dialogs;
            required = ! dialog.getContent().getSkipToggle().isEnabled();
            ticked = dialog.getContent().isSkipTicked();
            return answer (dialog);
        };
    }

    void run (bool manual, const juce::String& address)
    {
        environment.address = address;
        boxes.clear();
        dialogs = 0;
        UpdateChecker::checkForUpdates (manual, environment);
    }

    bool showedOnly (const char* titleKey, const char* messageKey) const
    {
        return dialogs == 0 && boxes.size() == 1 && boxes[0].title == TRANS (titleKey)
               && boxes[0].message == TRANS (messageKey);
    }

    bool showedNothing() const { return dialogs == 0 && boxes.empty(); }

    PropertiesFileManager store;
    juce::StringArray launched;
    platform::LinuxWebBrowser browser { [this] (const juce::StringArray& arguments)
                                        {
                                            launched.add (arguments.joinIntoString (" "));
                                            return true;
                                        } };
    UpdateChecker::Environment environment;
    std::function<int (UpdateDialog&)> answer = [] (UpdateDialog&) { return 0; };

    std::vector<Box> boxes;
    int dialogs = 0;
    bool required = false;
    bool ticked = false;
};

// Runs one check against a misbehaving answer of the stand-in server, with the limits given, and
// expects it to end in the network warning no sooner than the limit that should end it and well
// before the next thing that would (curl's own low-speed limit, the server giving up after two
// minutes): a missing limit fails either way.
void expectCheckEndsBetween (const char* path, VersionTrackerDownload::Limits limits, double earliestSeconds,
                             double latestSeconds)
{
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());

    Check check;
    check.environment.limits = limits;
    const auto start = std::chrono::steady_clock::now();
    check.run (false, server.address (path));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    EXPECT_GE (seconds.count(), earliestSeconds);
    EXPECT_LT (seconds.count(), latestSeconds);
    EXPECT_TRUE (check.showedOnly ("VerChk_Error", "VerChk_NetworkError"));
}

// The deadline for the whole answer, far below the connection limit: curl's low-speed limit takes
// the connection limit's length, so only the deadline can end the check before it.
VersionTrackerDownload::Limits shortDeadline()
{
    VersionTrackerDownload::Limits limits;
    limits.connectTimeoutMs = 5000;
    limits.deadlineMs = 1500;
    return limits;
}
} // namespace

TEST (UpdateDecision, FollowsTheVersionsTheSkipAndTheKindOfCheck)
{
    using D = UpdateDecision;

    struct Case
    {
        bool manual;
        const char *current, *required, *skipped;
        D expected;
    };

    const Case cases[] {
        // Automatic: a newer version shows the dialog until it is skipped.
        { false, "1.3.0", "1.0.0", "0.0.0", { D::dialog, false, false } },
        { false, "1.3.0", "1.0.0", "1.3.0", { D::nothing } },
        { false, "1.4.0", "1.0.0", "1.3.0", { D::dialog, false, false } },
        // A required version is shown even when skipped; the switch cannot be ticked then.
        { false, "1.3.0", "1.3.0", "1.3.0", { D::dialog, true, true } },
        { false, "1.2.0", "1.0.0", "0.0.0", { D::nothing } },
        { false, "1.1.0", "1.0.0", "0.0.0", { D::nothing } },
        // Missing or malformed versions count as 0 and never trigger the automatic dialog.
        { false, "", "", "0.0.0", { D::nothing } },
        { false, "beta", "x", "", { D::nothing } },
        // Manual: the dialog for any newer version, the up-to-date box otherwise.
        { true, "1.3.0", "1.0.0", "1.3.0", { D::dialog, false, true } },
        { true, "1.2.0", "1.0.0", "0.0.0", { D::upToDate } },
        { true, "1.1.9", "1.0.0", "0.0.0", { D::upToDate } },
        { true, "1.10", "1.0.0", "0.0.0", { D::dialog, false, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.manual ? "manual " : "automatic ") + c.current + " " + c.required + " "
                      + c.skipped);
        const auto d = D::decide (c.manual, "1.2.0", c.current, c.required, c.skipped);
        EXPECT_EQ (d.action, c.expected.action);
        if (d.action == D::dialog)
        {
            EXPECT_EQ (d.required, c.expected.required);
            EXPECT_EQ (d.skipTicked, c.expected.skipTicked);
        }
    }
}

TEST (UpdateDownload, AcceptsOnlyHttpsAndTheLocalTestServer)
{
    for (const char* address :
         { "https://updates.example.org/_appresource/a01/version_tracker.xml", "HTTPS://updates.example.org/v.xml",
           "http://127.0.0.1:8080/v.xml", "http://127.0.0.1/v.xml" })
        EXPECT_TRUE (VersionTrackerDownload::isAcceptedAddress (address)) << address;

    for (const char* address :
         { "", "http://updates.example.org/v.xml", "http://127.0.0.1.example.org/v.xml", "http://127.0.0.1@evil.org/",
           "http://127.0.0.1:80@evil.org/", "http://localhost:8080/v.xml", "ftp://updates.example.org/v.xml",
           "file:///etc/passwd", "https://", "https://a.org/\"$(id)\"", "https://a.org/ x" })
        EXPECT_FALSE (VersionTrackerDownload::isAcceptedAddress (address)) << address;
}

TEST (UpdateDownload, RefusesEveryAnswerButAPlainDocumentWithStatus200)
{
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());

    const auto entities =
        juce::String (R"(<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)")
        + R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
        + R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)"
        + R"(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)";
    server.serve ("bomb.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE versions [" + entities
                                  + "]>\n<versions><app><name>&d;&d;&d;&d;&d;&d;&d;&d;</name></app></versions>");
    server.serve ("plain.txt", "Version 1.3.0 is out.");
    server.serve ("huge.xml", "<versions><app><name>" + juce::String::repeatedString ("a", 1100 * 1024)
                                  + "</name></app></versions>");
    server.serve ("current.xml", trackerDocument ("1.3.0", "1.0.0", { english }));

    struct Case
    {
        const char* path;
        Failure expected;
    };

    const Case cases[] {
        { "missing.xml", Failure::status }, { "plain.txt", Failure::notXml }, { "bomb.xml", Failure::doctype },
        { "huge.xml", Failure::tooLarge },  { "redirect", Failure::status },  { "current.xml", Failure::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto result = VersionTrackerDownload::download (server.address (c.path), {});
        EXPECT_EQ (result.failure, c.expected);
        EXPECT_EQ (result.document != nullptr, c.expected == Failure::none);

        // Transport and format failures give the network warning, for automatic checks too.
        if (c.expected != Failure::none)
        {
            Check check;
            check.run (false, server.address (c.path));
            EXPECT_TRUE (check.showedOnly ("VerChk_Error", "VerChk_NetworkError"));
        }
    }

    // Nothing listens there.
    EXPECT_EQ (VersionTrackerDownload::download ("http://127.0.0.1:1/v.xml", {}).failure, Failure::transport);
    EXPECT_EQ (VersionTrackerDownload::download ("http://example.org/v.xml", {}).failure, Failure::refusedAddress);
}

// Each of these waits out a limit; separate tests run side by side.
TEST (UpdateDownload, AServerThatNeverAnswersEndsInTheWarningAtTheDeadline)
{
    expectCheckEndsBetween ("stall", shortDeadline(), 1.5, 5.0);
}

TEST (UpdateDownload, AByteASecondEndsInTheWarningAtTheDeadline)
{
    expectCheckEndsBetween ("trickle", shortDeadline(), 1.5, 5.0);
}

TEST (UpdateDownload, ASteadyTrickleAboveCurlsFloorEndsAtTheDeadline)
{
    expectCheckEndsBetween ("steady", shortDeadline(), 1.5, 5.0);
}

// The connection limit alone: curl gives up once no byte has come for that long.
TEST (UpdateDownload, AServerThatNeverAnswersEndsInTheWarningAtTheConnectionLimit)
{
    VersionTrackerDownload::Limits limits;
    limits.connectTimeoutMs = 1000;
    limits.deadlineMs = 60000;
    expectCheckEndsBetween ("stall", limits, 1.0, 5.0);
}

TEST (UpdateChecker, WithoutAnAddressOnlyAManualCheckSaysThatTheBuildHasNone)
{
    testsupport::ScopedUILanguage table ("en");
    Check check;
    check.run (false, {});
    EXPECT_TRUE (check.showedNothing());

    // Not a network failure: this build has nowhere to ask.
    check.run (true, {});
    ASSERT_TRUE (check.showedOnly ("VerChk_Title", "VerChk_NoUpdateAddress"));
    EXPECT_EQ (check.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (check.boxes[0].message, "This build of Parlune has no update address, so it can not check for updates.");
}

TEST (UpdateChecker, MissingEntryIsSilentAndMissingLanguageIsAnInformationError)
{
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ("other.xml", "<versions><app><name>Other Edition</name><currentVersion>9.0.0</currentVersion>"
                               "</app></versions>");
    server.serve ("japanese-only.xml",
                  trackerDocument ("1.3.0", "1.0.0", { { "ja", "notes", "https://a.org/", "https://a.org/" } }));

    Check check;
    check.run (true, server.address ("other.xml"));
    EXPECT_TRUE (check.showedNothing());

    check.run (true, server.address ("japanese-only.xml"));
    EXPECT_TRUE (check.showedOnly ("VerChk_Error", "VerChk_InformationError"));
    check.run (false, server.address ("japanese-only.xml"));
    EXPECT_TRUE (check.showedOnly ("VerChk_Error", "VerChk_InformationError"));

    // Only when there is a dialog to show.
    server.serve ("same.xml",
                  trackerDocument ("1.2.0", "1.0.0", { { "ja", "n", "https://a.org/", "https://a.org/" } }));
    check.run (false, server.address ("same.xml"));
    EXPECT_TRUE (check.showedNothing());

    check.environment.language = "ja";
    check.run (true, server.address ("japanese-only.xml"));
    EXPECT_EQ (check.dialogs, 1);
    EXPECT_TRUE (check.boxes.empty());
}

TEST (UpdateChecker, TheSkipSwitchSilencesTheAutomaticCheckUntilAVersionIsRequired)
{
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ("newer.xml", trackerDocument ("1.3.0", "1.0.0", { english }));
    server.serve ("required.xml", trackerDocument ("1.3.0", "1.3.0", { english }));
    server.serve ("same.xml", trackerDocument ("1.2.0", "1.0.0", { english }));

    Check check;
    EXPECT_EQ (UpdateChecker::getSkipVersion (check.store), "0.0.0");

    // "Use without update" with the switch ticked.
    check.answer = [] (UpdateDialog& dialog)
    {
        dialog.getContent().getSkipToggle().setToggleState (true, juce::sendNotification);
        return 0;
    };
    check.run (false, server.address ("newer.xml"));
    EXPECT_EQ (check.dialogs, 1);
    EXPECT_FALSE (check.ticked);
    EXPECT_EQ (UpdateChecker::getSkipVersion (check.store), "1.3.0");

    check.run (false, server.address ("newer.xml"));
    EXPECT_TRUE (check.showedNothing());

    // A manual check still shows it, with the switch ticked; leaving it ticked keeps the skip.
    check.answer = [] (UpdateDialog&) { return 0; };
    check.run (true, server.address ("newer.xml"));
    EXPECT_EQ (check.dialogs, 1);
    EXPECT_TRUE (check.ticked);
    EXPECT_EQ (UpdateChecker::getSkipVersion (check.store), "1.3.0");

    // Required: shown although skipped, the switch unticked and disabled; the skip is forgotten.
    check.run (false, server.address ("required.xml"));
    EXPECT_EQ (check.dialogs, 1);
    EXPECT_TRUE (check.required);
    EXPECT_FALSE (check.ticked);
    EXPECT_EQ (UpdateChecker::getSkipVersion (check.store), "0.0.0");

    // Up to date: a box for the manual check only.
    check.run (false, server.address ("same.xml"));
    EXPECT_TRUE (check.showedNothing());
    check.run (true, server.address ("same.xml"));
    EXPECT_TRUE (check.showedOnly ("VerChk_Title", "VerChk_UpToDate"));
    EXPECT_EQ (check.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);

    // Proceeding opens the download page and leaves the stored skip alone.
    UpdateChecker::setSkipVersion (check.store, "1.1.0");
    check.answer = [] (UpdateDialog&) { return 1; };
    check.run (true, server.address ("newer.xml"));
    EXPECT_EQ (check.launched, juce::StringArray ("xdg-open https://example.com/download"));
    EXPECT_EQ (UpdateChecker::getSkipVersion (check.store), "1.1.0");
    EXPECT_FALSE (UpdateChecker::isDialogShowing());
}

TEST (UpdateChecker, TheDialogShowsTheNotesAsTextAndAnswersEscapeAndReturn)
{
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ("newer.xml", trackerDocument ("1.3.0", "1.0.0", { english }));

    struct Case
    {
        int keyCode;
        int answer;
    };

    for (const auto& c : { Case { juce::KeyPress::escapeKey, 0 }, Case { juce::KeyPress::returnKey, 1 } })
    {
        Check check;
        juce::String notes, message;
        bool showingInside = false;

        check.answer = [&] (UpdateDialog& dialog)
        {
            showingInside = UpdateChecker::isDialogShowing();

            notes = testsupport::notesTextOf (dialog);

            message = dialog.getName();

            // The key reaches the window as the desktop would deliver it.
            juce::MessageManager::callAsync ([&dialog, key = c.keyCode]
                                             { dialog.getPeer()->handleKeyPress (juce::KeyPress (key)); });
            return dialog.runUntilAnswered();
        };

        check.run (true, server.address ("newer.xml"));
        EXPECT_TRUE (showingInside);
        EXPECT_EQ (notes, "Faster start.\nFewer clicks.");
        EXPECT_EQ (check.launched.size(), c.answer);

        // Only "Use without update" writes the skip setting.
        const auto* stored = check.store.getSection ("UpdateSetup");
        EXPECT_EQ (stored != nullptr, c.answer == 0);
        if (stored != nullptr)
        {
            EXPECT_EQ (stored->getStringAttribute ("SkipVersion"), "0.0.0");
        }
    }
}

// Nearly a megabyte of notes in one unbroken run, as no real notes are: the dialog comes with
// their first characters, marked as cut, rather than after minutes of layout.
TEST (UpdateChecker, AMegabyteOfNotesReachesTheDialogCut)
{
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());

    std::string run;
    for (int i = 0; i < 330000; ++i)
        run += "\xe3\x81\x82";
    const auto notes = juce::String::fromUTF8 (run.data(), (int) run.size());
    const Language placeholder { "en", "NOTES", "https://example.com/info", "https://example.com/download" };
    server.serve ("huge.xml", trackerDocument ("1.3.0", "1.0.0", { placeholder }).replace ("NOTES", notes));

    Check check;
    juce::String shown;
    check.answer = [&] (UpdateDialog& dialog)
    {
        shown = testsupport::notesTextOf (dialog);
        return 0;
    };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    check.run (true, server.address ("huge.xml"));
    std::cout << "the check with " << run.size() << " bytes of notes took "
              << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms\n";

    ASSERT_EQ (check.dialogs, 1);
    EXPECT_EQ (shown,
               notes.substring (0, UpdateDialog::maximumNotesLength) + juce::String::fromUTF8 (UpdateDialog::cutMark));
}

TEST (UpdateChecker, HostileAddressesFromTheDocumentOpenNothing)
{
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());

    const juce::String hostile[] {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "https://example.com/\"$(touch /tmp/parlune-owned)\"",
        "https://example.com/`id`",
        "https://example.com/'; rm -rf ~ '",
        "https://example.com/a b",
        "https://example.com/" + juce::String::repeatedString ("a", 3000),
        "//example.com/no-scheme",
    };

    for (const auto& address : hostile)
    {
        SCOPED_TRACE (address.substring (0, 60));
        auto document = trackerDocument ("1.3.0", "1.0.0", { { "en", "notes", "", "" } });
        auto xml = juce::parseXML (document);
        auto* notes = xml->getChildElement (1)->getChildByName ("notes");
        notes->setAttribute ("info_uri", address);
        notes->setAttribute ("download_uri", address);
        server.serve ("hostile.xml", xml->toString());

        Check check;
        check.answer = [] (UpdateDialog& dialog)
        {
            dialog.getContent().getLink().triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            return 1;
        };
        check.run (true, server.address ("hostile.xml"));

        EXPECT_EQ (check.dialogs, 1);
        EXPECT_TRUE (check.launched.isEmpty()) << check.launched.joinIntoString ("|");
    }

    // The same route opens a plain address, exactly as written.
    Check check;
    server.serve ("plain.xml", trackerDocument ("1.3.0", "1.0.0", { english }));
    check.answer = [] (UpdateDialog& dialog)
    {
        dialog.getContent().getLink().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return 0;
    };
    check.run (true, server.address ("plain.xml"));
    EXPECT_EQ (check.launched, juce::StringArray ("xdg-open https://example.com/info"));
}

TEST (UpdateChecker, TheEnvironmentVariableOverridesTheBuildsAddress)
{
    ::unsetenv ("PARLUNE_UPDATE_URL");
    EXPECT_EQ (UpdateChecker::getConfiguredAddress(), PARLUNE_UPDATE_URL);

    ::setenv ("PARLUNE_UPDATE_URL", "https://updates.example.org/_appresource/a01/version_tracker.xml", 1);
    EXPECT_EQ (UpdateChecker::getConfiguredAddress(),
               "https://updates.example.org/_appresource/a01/version_tracker.xml");

    // Set but empty: no check, whatever the build says.
    ::setenv ("PARLUNE_UPDATE_URL", "", 1);
    EXPECT_EQ (UpdateChecker::getConfiguredAddress(), "");
    ::unsetenv ("PARLUNE_UPDATE_URL");
}
