// What the program meets when it starts and cannot choose: stored numbers, the update server's
// answer, package images, the environment (display, HOME) and a quit request while start-up
// still shows a dialog. In process where a part suffices, else the program itself as a user
// starts it.
#include "app/UpdateChecker.h"
#include "app/VersionTrackerDownload.h"
#include "platform/HomeFolder.h"
#include "services/SettingsFileCheck.h"

#include "tests/support/PupackTestSupport.h"
#include "tests/support/RunningApplication.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

using namespace testsupport;

namespace
{
std::string opened (size_t levels, const char* tag = "<a>")
{
    std::string text;
    for (size_t i = 0; i < levels; ++i)
        text += tag;
    return text;
}

// The depth of a parsed tree, walked without recursion.
long treeDepth (const juce::XmlElement& root)
{
    long deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, long>> open { { &root, 1 } };
    while (! open.empty())
    {
        const auto [element, depth] = open.back();
        open.pop_back();
        deepest = std::max (deepest, depth);
        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                open.push_back ({ child, depth + 1 });
    }
    return deepest;
}

// Sets or unsets an environment variable for the scope.
class ScopedVariable
{
public:
    ScopedVariable (const char* nameToUse, const char* value)
        : name (nameToUse)
    {
        if (const char* previous = std::getenv (name))
            old = previous;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (old.has_value())
            ::setenv (name, old->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> old;
};

// The processes whose environment holds this entry, but this one.
std::vector<pid_t> processesWith (const std::string& entry)
{
    std::vector<pid_t> found;
    for (const auto& folder : std::filesystem::directory_iterator ("/proc"))
    {
        const auto name = folder.path().filename().string();
        if (name.find_first_not_of ("0123456789") != std::string::npos || std::stoi (name) == getpid())
            continue;
        std::ifstream environment (folder.path() / "environ");
        for (std::string variable; std::getline (environment, variable, '\0');)
            if (variable == entry)
                found.push_back (std::stoi (name));
    }
    return found;
}

std::string accountHome()
{
    const auto* entry = ::getpwuid (::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

juce::MemoryBlock pngOfSize (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock jpegOfSize (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock byteBlock (std::initializer_list<int> values)
{
    juce::MemoryBlock out;
    for (int v : values)
        out.append (&v, 1);
    return out;
}

// A GIF whose logical screen is this size, with one 1 x 1 frame.
juce::MemoryBlock gifOfSize (int width, int height)
{
    auto gif = byteBlock ({ 'G',
                            'I',
                            'F',
                            '8',
                            '9',
                            'a',
                            width & 0xff,
                            width >> 8,
                            height & 0xff,
                            height >> 8,
                            0x80,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0xff,
                            0xff,
                            0xff,
                            0x2c,
                            0,
                            0,
                            0,
                            0,
                            1,
                            0,
                            1,
                            0,
                            0,
                            2,
                            2,
                            0x44,
                            0x01,
                            0,
                            0x3b });
    return gif;
}
} // namespace

// The update document comes from a server we do not control: nested past what the format ever
// needs, or declaring entities, it is never parsed, and the check ends in the network-error
// warning instead of a crash at every start.
TEST (StartInputs, UpdateDocumentsNestedTooDeeplyAreNeverParsed)
{
    using Failure = VersionTrackerDownload::Failure;
    const std::string app = "<versions><app><name>x</name></app></versions>";
    const struct
    {
        const char* what;
        std::string body;
        Failure failure;
    } cases[] = {
        { "plain", app, Failure::none },
        // Unclosed, so the parser refuses what it was allowed to read.
        { "64 levels", opened (61) + app, Failure::notXml },
        { "65 levels", opened (62) + app, Failure::tooDeep },
        { "300,000 levels in under 1 MB", opened (300000), Failure::tooDeep },
        { "declared entities", "<!DOCTYPE v [<!ENTITY e \"&e;\">]><v>&e;</v>", Failure::doctype },
        { "markup that is no plain XML", "<versions><app name=x></app></versions>", Failure::tooDeep },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (VersionTrackerDownload::parse (juce::String::fromUTF8 (c.body.data(), (int) c.body.size())).failure,
                   c.failure);
    }

    // Through the whole check, served as a real server would.
    ScopedHome home;
    UpdateServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ("deep.xml", opened (300000));
    ambrel::PropertiesFileManager store;
    juce::StringArray shown;
    UpdateChecker::Environment environment;
    environment.address = server.address ("deep.xml");
    environment.language = "en";
    environment.runningVersion = "1.2.0";
    environment.store = &store;
    environment.showMessage = [&shown] (juce::MessageBoxIconType, const juce::String& title,
                                        const juce::String& message) { shown.add (title + "|" + message); };
    UpdateChecker::checkForUpdates (false, environment);
    EXPECT_EQ (shown.joinIntoString ("\n"), TRANS ("VerChk_Error") + "|" + TRANS ("VerChk_NetworkError"));
}

// Whatever the nesting check lets through, the framework's parser builds no deeper: random texts
// of tags, quotes, references and declarations (fixed seed), small enough for the parser either way.
TEST (StartInputs, TheNestingCheckNeverUnderstatesWhatTheParserBuilds)
{
    const char* pieces[] = { "<a>",
                             "</a>",
                             "<b/>",
                             "<a b=\"/>\">",
                             "<a b='>'>",
                             "<a b=c>",
                             "<a b>",
                             "< a>",
                             "<!-- <a> -->",
                             "<![CDATA[<a>]]>",
                             "<?p <a> ?>",
                             "&amp;",
                             "&lt;a&gt;",
                             "&#60;a>",
                             "&<a>;",
                             "&#x3c;",
                             "\"",
                             "'",
                             "/",
                             ">",
                             "<",
                             "=",
                             " ",
                             "text",
                             "<!DOCTYPE a [<!ENTITY e \"<a><a>\">]>",
                             "&e;",
                             "<a\n  x = \"1\"\ty='2' >",
                             "<\xc3\xa9>",
                             "</\xc3\xa9>",
                             "\r\n",
                             "<a x=\"&amp;&#9;\">",
                             "<a x=\"&\"/>",
                             "<!---->",
                             "]]>",
                             "-->",
                             "?>" };
    std::mt19937 random (25);
    int measured = 0;

    for (int round = 0; round < 100000; ++round)
    {
        std::string text;
        for (int n = 1 + int (random() % 40); n > 0; --n)
            text += pieces[random() % std::size (pieces)];

        const auto nesting = ambrel::SettingsFileCheck::measure (
            juce::String::fromUTF8 (text.data(), (int) text.size()));
        if (! nesting.plain)
            continue;
        ++measured;

        if (auto tree = juce::parseXML (text))
        {
            EXPECT_LE (treeDepth (*tree), nesting.deepest) << testing::PrintToString (text);
        }
    }
    EXPECT_GT (measured, 5000);
}

// A package's preview image is refused, like one that does not decode, when its header asks for
// more than any panel shows or it is a GIF; what the panels do show decodes as before.
TEST (StartInputs, OversizedPackageImagesAreRefusedBeforeDecoding)
{
    ScopedHome home;
    Launch run (RunMode::normal);
    auto& library = run.start();

    auto bigPngHeader = pngOfSize (1, 1);
    const unsigned char size20000[] = { 0, 0, 0x4e, 0x20 };
    std::memcpy (static_cast<char*> (bigPngHeader.getData()) + 16, size20000, 4);
    std::memcpy (static_cast<char*> (bigPngHeader.getData()) + 20, size20000, 4);

    const struct
    {
        const char* what;
        juce::MemoryBlock image;
        int width; // 0: refused
    } cases[] = {
        { "PNG 16 x 16", pngOfSize (16, 16), 16 },
        { "PNG 4096 x 1", pngOfSize (4096, 1), 4096 },
        { "PNG 4097 x 1", pngOfSize (4097, 1), 0 },
        { "PNG 1 x 4097", pngOfSize (1, 4097), 0 },
        { "PNG claiming 20000 x 20000", bigPngHeader, 0 },
        { "JPEG 32 x 8", jpegOfSize (32, 8), 32 },
        { "JPEG 4097 x 2", jpegOfSize (4097, 2), 0 },
        // The framework's GIF decoder reads before its buffer: never handed a package's image.
        { "GIF 1 x 1", gifOfSize (1, 1), 0 },
        { "no image", juce::MemoryBlock ("not an image", 12), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PackageFixture fixture;
        fixture.target = "Pictured";
        fixture.narrator = "Narrator";
        fixture.extraEntries["img256.png"] = c.image;
        const auto file = makePackage (home.folder.getChildFile ("drops/pictured.ppc"), fixture);
        Pupack package (file.getFullPathName().toStdString());
        ASSERT_EQ (package.getPrivate()->getError(), 0);

        const auto image = library.getPupackImage (&package, 256, 256);
        EXPECT_EQ (image.isValid(), c.width > 0);
        if (c.width > 0)
        {
            EXPECT_EQ (image.getWidth(), c.width);
        }
    }
}

TEST (StartInputs, AnEmptyOrRelativeHomeFallsBackToTheAccountsHome)
{
    const auto account = accountHome();
    ASSERT_FALSE (account.empty());

    const struct
    {
        const char* home; // null: unset
        std::string expected;
    } cases[] = {
        { "/some/where", "/some/where" },
        { "", account },
        { "relative/home", account },
        { nullptr, account },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.home != nullptr ? c.home : "unset");
        ScopedVariable home ("HOME", c.home);
        juce::String problem;
        ASSERT_TRUE (platform::settleHomeFolder (problem)) << problem;
        EXPECT_EQ (std::string (std::getenv ("HOME")), c.expected);
    }
}

// Not-a-number in the four stored levels made a slider and its value trigger each other for
// ever: the program spun, grew and ignored SIGTERM. They now read as their defaults.
TEST (StartInputs, StoredNumbersThatAreNotFiniteTakeTheirDefaults)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    auto sections = jackDeviceSections();
    sections["AudioProcessorParameters"] = R"(<PROCESSORSETUP ReverbLevel="nan" NoiseGateLevel="NaN" )"
                                           R"(MixerInputBLevel="-nan" MixerOutputLevel="nan" )"
                                           R"(VoiceLarynthCoefficientGV="inf" VoiceOffsetGainLevel="-1e999"/>)";
    writeSettingsSections (machine.settings(), sections);

    ApplicationProcess parlune;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();
    parlune.signal (SIGTERM);
    ASSERT_EQ (parlune.waitForExit(), 0) << parlune.output();

    auto saved = readSettingsSections (machine.settings());
    auto* stored = saved["AudioProcessorParameters"].get();
    ASSERT_NE (stored, nullptr);
    for (int i = 0; i < stored->getNumAttributes(); ++i)
    {
        const double value = stored->getAttributeValue (i).getDoubleValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0 && value <= 1) << stored->getAttributeName (i);
    }
    // (The GV coefficient and the offset gain follow the chosen model, here none.)
    for (const auto& [name, expected] : { std::pair { "ReverbLevel", 0.3 }, std::pair { "MixerInputBLevel", 1.0 },
                                          std::pair { "MixerOutputLevel", 1.0 } })
        EXPECT_NEAR (stored->getDoubleAttribute (name), expected, 1e-6) << name;
}

// A FIFO where the settings file belongs blocked the start for ever.
TEST (StartInputs, ASettingsFileThatIsAFIFOIsSetAsideAndTheProgramStarts)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    machine.settings().getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (machine.settings().getFullPathName().toRawUTF8(), 0600), 0);

    ApplicationProcess parlune;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();
    const auto backup = machine.settings().getSiblingFile ("Parlune.settings.bak");
    EXPECT_TRUE (parlune.output().contains ("\"" + backup.getFullPathName() + "\"")) << parlune.output();

    EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();
    struct stat status;
    ASSERT_EQ (::lstat (backup.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISFIFO (status.st_mode));
    EXPECT_NE (readSettingsSections (machine.settings())["BootLog"], nullptr);
}

// A hostile update server can no longer keep the program from starting.
TEST (StartInputs, AnUpdateDocumentNestedTooDeeplyEndsInTheNetworkWarning)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    machine.server.serve ("deep.xml", opened (300000));
    ScopedEnvironment deep ("PARLUNE_UPDATE_URL", machine.server.address ("deep.xml"));

    ApplicationProcess parlune;
    const auto warning = machine.x.waitForWindow ("Update confirmation error");
    ASSERT_NE (warning, 0u) << parlune.output();
    ASSERT_TRUE (pressKeys (warning, "Return"));
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();
    EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();
}

// A quit request while start-up shows a dialog waits for the dialog and the rest of start-up;
// the framework's modal loop would otherwise end at once, as if the dialog had been answered.
TEST (StartInputs, AQuitRequestDuringAStartupDialogWaitsUntilStartupHasFinished)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    ScopedEnvironment missing ("PARLUNE_UPDATE_URL", machine.server.address ("missing.xml"));

    ApplicationProcess parlune;
    const auto warning = machine.x.waitForWindow ("Update confirmation error");
    ASSERT_NE (warning, 0u) << parlune.output();

    parlune.signal (SIGTERM);
    ASSERT_TRUE (waitUntil ("the program to note the deferred quit",
                            [&] { return parlune.output().contains ("quitting once start-up has finished"); }))
        << parlune.output();
    EXPECT_TRUE (parlune.isRunning());
    EXPECT_EQ (machine.x.findWindow ("Update confirmation error"), warning);
    EXPECT_FALSE (machine.settings().existsAsFile());

    ASSERT_TRUE (pressKeys (warning, "Return"));
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
    EXPECT_NE (readSettingsSections (machine.settings())["BootLog"], nullptr) << "start-up did not finish";
}

// Without a display the program says so and fails, before it makes any window or alert, and before
// it lists the audio devices (whose library once spoke first). Without DISPLAY the framework
// would open display :0, maybe another session's screen: the program refuses there too, also
// while a server answers at :0 (one of the test's own, when none does).
TEST (StartInputs, WithoutADisplayTheProgramSaysSoAndFails)
{
    ScopedHome home;
    NoJackServer noDevice;
    const struct
    {
        const char* what;
        const char* display; // null: unset
        const char* said;
    } cases[] = {
        { "a display with no server", ":4093", "Parlune: no display: \":4093\" names no X server that answers." },
        { "no DISPLAY", nullptr, "Parlune: no display: DISPLAY is not set." },
        { "an empty DISPLAY", "", "Parlune: no display: DISPLAY is not set." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::optional<VirtualDisplay> displayZero;
        if (c.display == nullptr || *c.display == '\0')
        {
            if (auto* answering = XOpenDisplay (":0"))
                XCloseDisplay (answering);
            else
                displayZero.emplace ("640x480", ":0");
        }
        ScopedVariable display ("DISPLAY", c.display);
        // Marks the program's processes (and no one else's).
        const auto start = juce::Uuid().toString();
        ScopedEnvironment marked ("PARLUNE_TEST_START", start);
        const auto marker = "PARLUNE_TEST_START=" + start.toStdString();

        ApplicationProcess parlune;
        EXPECT_EQ (parlune.waitForExit(), 1) << parlune.output();
        EXPECT_TRUE (parlune.output().contains (c.said)) << parlune.output();
        EXPECT_FALSE (parlune.output().containsIgnoreCase ("jack")) << parlune.output();
        EXPECT_FALSE (home.folder.getChildFile (".config/Parlune").exists());

        // A child the program forked (the framework asks for the desktop's theme) once stayed
        // behind, spinning, when another thread of the program was running at the fork.
        EXPECT_TRUE (waitUntil ("no process the program started to be left", [&] { return processesWith (marker).empty(); }));
        for (auto left : processesWith (marker))
            ::kill (left, SIGKILL);
    }
}

// A JACK server that stopped answering once left the device list's client inside jack_client_close
// (here a stand-in client library), and the start waited for it without end. The program goes on
// without the list after a few seconds and says so; it quits as usual when asked, the device the
// settings name kept for the next start.
TEST (StartInputs, AJackScanThatNeverReturnsHoldsTheStartOnlyAFewSeconds)
{
    Machine machine ("1920x1080", false);
    ASSERT_TRUE (machine.isReady());
    writeSettingsSections (machine.settings(), jackDeviceSections());
    ScopedEnvironment stalling ("LD_LIBRARY_PATH", PARLUNE_STALLING_JACK_FOLDER);

    ApplicationProcess parlune;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();
    EXPECT_TRUE (parlune.output().contains ("Parlune: listing the JACK audio devices took longer than"))
        << parlune.output();

    parlune.signal (SIGTERM);
    ASSERT_EQ (parlune.waitForExit(), 0) << parlune.output();
    auto sections = readSettingsSections (machine.settings());
    ASSERT_NE (sections["AudioDeviceSetup"], nullptr);
    EXPECT_EQ (sections["AudioDeviceSetup"]->getStringAttribute ("deviceType"), "JACK");
    EXPECT_NE (sections["BootLog"], nullptr);
}

// With HOME empty the settings went to the file system's root. The account's home counts then;
// when the account has none either, the program says so and fails. The account's home is a
// stand-in here (a preloaded library), so the real one is never touched.
TEST (StartInputs, AnEmptyHomeUsesTheAccountsHomeOrFailsWithAMessage)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    const auto root = juce::File ("/.config/Parlune");
    const bool rootHadSettings = root.exists();

    const auto wrapper = temporaryFolder ("parlune-account-home").getChildFile ("Parlune");
    wrapper.replaceWithText (juce::String ("#!/bin/sh\nexport LD_PRELOAD=\"${LD_PRELOAD:+$LD_PRELOAD }")
                                 + PARLUNE_ACCOUNT_HOME_SHIM + "\"\nexec \"" + applicationExecutable().getFullPathName()
                                 + "\" \"$@\"\n",
                             false, false, "\n");
    wrapper.setExecutePermission (true);
    ScopedEnvironment emptyHome ("HOME", "");

    {
        ScopedEnvironment account ("PARLUNE_TEST_ACCOUNT_HOME", machine.home.folder.getFullPathName());
        ApplicationProcess parlune (wrapper);
        const auto window = machine.x.waitForWindow (mainWindowTitle);
        ASSERT_NE (window, 0u) << parlune.output();
        EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();
        EXPECT_NE (readSettingsSections (machine.settings())["BootLog"], nullptr) << parlune.output();
        if (! rootHadSettings)
        {
            EXPECT_FALSE (root.exists());
        }
    }
    {
        ScopedVariable noAccount ("PARLUNE_TEST_ACCOUNT_HOME", nullptr);
        ApplicationProcess parlune (wrapper);
        EXPECT_EQ (parlune.waitForExit(), 1) << parlune.output();
        EXPECT_TRUE (parlune.output().contains ("no home folder")) << parlune.output();
    }
    wrapper.getParentDirectory().deleteRecursively();
}
