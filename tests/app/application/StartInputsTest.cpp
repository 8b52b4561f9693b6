// What the program meets when it starts and cannot choose: stored numbers, the update server's
// answer, package images, the environment (display, HOME) and a quit request while start-up
// still shows a dialog. In process where a part suffices, else the program itself as a user
// starts it.
#include "app/UpdateChecker.h"
#include "app/VersionTrackerDownload.h"
#include "platform/HomeFolder.h"
#include "services/SettingsFileCheck.h"

#include "tests/support/HostilePictures.h"
#include "tests/support/MainUILayout.h"
#include "tests/support/PupackTestSupport.h"
#include "tests/support/RunningApplication.h"
#include "tests/support/TestPictures.h"
#include "tests/support/VoicePackages.h"
#include "tests/support/SettingsFileBytes.h"
#include "tests/support/Waiting.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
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
// Installs, where the normal run mode finds installed packages, a package of identity models at
// every engine rate (so that the program runs it) with the picture; its identifier is the target
// followed by "One".
void installPicturedPackage (const juce::File& settings, const juce::String& target, const std::string& picture)
{
    auto entries = identityEntries (R"({"formatVersion": 2, "target": ")" + target.toStdString()
                                        + R"(", "narrator": "One"})",
                                    { 16000, 44100, 48000 });
    entries["img256.png"] = picture;
    const auto archive = makeArchive (ArchiveEntries (entries.begin(), entries.end()));
    const auto file = settings.getSiblingFile ("AppendData").getChildFile (target + ".ppc");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (archive.data(), archive.size()));
}

// How many pixels of each slot's picture box in a capture of the main window are white (the
// placeholder's silhouette) and how many red (the test's own picture). The boxes lie in the voice
// model panel, below its title row, between its check marks and its drop-downs.
struct SlotColours
{
    int white = 0, red = 0;
};

std::array<SlotColours, 2> slotColours (const juce::Image& window)
{
    const int menuBar = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
    const auto panel = mainUILayout (window.getWidth(), window.getHeight() - menuBar).voiceModel.translated (0, menuBar);
    const auto part = [&panel] (float left, float top, float right, float bottom)
    {
        return juce::Rectangle<float> ((float) panel.getX() + left * (float) panel.getWidth(),
                                       (float) panel.getY() + top * (float) panel.getHeight(),
                                       (right - left) * (float) panel.getWidth(), (bottom - top) * (float) panel.getHeight())
            .toNearestInt();
    };

    std::array<SlotColours, 2> counts;
    const juce::Rectangle<int> boxes[] = { part (0.18f, 0.24f, 0.35f, 0.54f), part (0.18f, 0.58f, 0.35f, 0.88f) };
    for (size_t slot = 0; slot < 2; ++slot)
    {
        const auto box = boxes[slot].getIntersection (window.getBounds());
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = window.getPixelAt (x, y);
                counts[slot].white += c.getRed() >= 235 && c.getGreen() >= 235 && c.getBlue() >= 235;
                counts[slot].red += c.getRed() >= 200 && c.getGreen() <= 60 && c.getBlue() <= 60;
            }
    }
    return counts;
}

std::string redPng()
{
    juce::Image image (juce::Image::RGB, 64, 64, false);
    image.clear (image.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

// Red 64 x 64 pictures made to cost gigabytes to a decoder that inflates what it need not: 300 text
// chunks of 7.9 MB text each, and image data going on with 16 GB of zeros after the rows.
std::pair<std::string, std::string> costlyRedPngs()
{
    std::string rows;
    for (int y = 0; y < 64; ++y)
    {
        rows.push_back ('\0');
        for (int x = 0; x < 64; ++x)
            rows.append ("\xff\0\0", 3);
    }
    return { pngOfStream (64, 64, 2, zlibOf (rows), 0, textChunks ("zTXt", 300)),
             pngOfStream (64, 64, 2, zlibWithZerosAfter (rows, 16'000, 9), 1 << 20) };
}

// What a running program has cost so far: processor time, all threads, and its peak memory.
struct ProcessCost
{
    double seconds = 0, megabytes = 0;
};

ProcessCost processCost (pid_t pid)
{
    ProcessCost cost;
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string all ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold spaces: the 12th
    // and 13th of them are the user and system time in clock ticks.
    std::istringstream fields (all.substr (all.rfind (')') + 2));
    std::string field;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            cost.seconds += std::stod (field) / (double) sysconf (_SC_CLK_TCK);
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            cost.megabytes = std::stod (line.substr (6)) / 1024.0;
    return cost;
}

// Starts the program, waits for its window and closes it; how long the window took to appear, or
// nothing when none came or the program did not end well.
std::optional<std::chrono::milliseconds> startAndClose (Machine& machine, std::optional<ApplicationProcess>& program)
{
    const auto started = std::chrono::steady_clock::now();
    program.emplace();
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started);
    if (window == 0 || closeAndWait (machine.x, window, *program) != 0)
        return std::nullopt;
    return took;
}
} // namespace

// Broken package pictures once ended the program at every start, the broken package being the
// stored selection. Each of them, in one slot or the other, now shows the placeholder and the
// program runs on; a picture that decodes still shows itself. Pictures made to cost gigabytes
// once held the window back for most of a minute, on more than 2 GB: they show themselves, at a
// cost in processor time and memory close to that of ordinary pictures (bounds that leave room
// for the sanitizers and a busy machine, and that the old cost exceeded many times over).
TEST (StartInputs, BrokenPackagePicturesSelectedAtStartShowThePlaceholder)
{
    const auto broken = brokenPictures();
    ASSERT_FALSE (broken.empty()) << "convert did not make the pictures";
    const auto named = [&broken] (const std::string& what)
    {
        for (const auto& picture : broken)
            if (picture.what == what)
                return picture.bytes;
        ADD_FAILURE() << "no broken picture " << what;
        return std::string();
    };

    const auto costly = costlyRedPngs();
    const struct
    {
        const char* what;
        std::string slotA, slotB;
        bool placeholders;
        bool costly = false;
    } cases[] = {
        { "pictures that decode", redPng(), redPng(), false },
        { "pictures made to cost gigabytes", costly.first, costly.second, false, true },
        { "a bad header checksum and a cut-off file", named ("PNG with a bad checksum in its header"),
          named ("PNG cut off in its image data"), true },
        { "0 x 0 and 4096 x 1 with too little data", named ("PNG of 0 x 0"),
          named ("PNG of 4096 x 1 with too little image data"), true },
        { "a cut-off JPEG and a JPEG ending in its scan", named ("JPEG cut off in its scan"),
          named ("JPEG ending in the middle of its scan"), true },
    };

    int run = 0;
    ProcessCost ordinary;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Machine machine;
        ASSERT_TRUE (machine.isReady());
        installPicturedPackage (machine.settings(), "PictureA", c.slotA);
        installPicturedPackage (machine.settings(), "PictureB", c.slotB);
        auto sections = jackDeviceSections();
        sections["PupackSelectorSlotForNormal"] = R"(<PUPACKSELECTORSLOT><SELECTED_SLOT SelectedSlot="0"/>)"
                                                  R"(<SLOT_A Identifier="PictureAOne"/><SLOT_B Identifier="PictureBOne"/>)"
                                                  R"(</PUPACKSELECTORSLOT>)";
        writeSettingsSections (machine.settings(), sections);

        ApplicationProcess parlune;
        const auto window = machine.x.waitForWindow (mainWindowTitle);
        ASSERT_NE (window, 0u) << parlune.output();

        juce::Image picture;
        std::array<SlotColours, 2> counts;
        const auto shown = [&]
        {
            picture = machine.x.capture (window);
            counts = slotColours (picture);
            for (const auto& slot : counts)
                if (c.placeholders ? slot.white < 300 || slot.red > 0 : slot.red < 300 || slot.white > 0)
                    return false;
            return true;
        };
        EXPECT_TRUE (waitMovingPointer (machine.x, window, "both slots painted", shown))
            << "white " << counts[0].white << " and " << counts[1].white << ", red " << counts[0].red << " and "
            << counts[1].red << "\n"
            << parlune.output();
        saveImage (picture, "broken-package-pictures-" + juce::String (run++));
        const auto cost = processCost (parlune.getPid());
        std::cout << c.what << ": " << cost.seconds << " s of processor time, " << cost.megabytes << " MB at most\n";
        if (&c == cases)
            ordinary = cost;
        if (c.costly)
        {
            EXPECT_LT (cost.seconds - ordinary.seconds, 15.0) << cost.seconds << " s against " << ordinary.seconds;
            EXPECT_LT (cost.megabytes - ordinary.megabytes, 256.0) << cost.megabytes << " MB against " << ordinary.megabytes;
        }

        EXPECT_TRUE (parlune.isRunning()) << parlune.output();
        EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();
    }
}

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
        // Only PNG and JPEG are decoded.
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

// What the program cannot use where its settings file belongs is set aside, and the window comes
// as soon as in a normal start: a FIFO blocked the start for ever, and a file of very many
// entries kept the framework's loader busy for minutes. The normal start is one without a
// settings file, which is where the damaged path leads (the defaults, the built-in packages
// written out again), measured before and after each case on the machine as busy as it is then.
TEST (StartInputs, AnUnusableSettingsFileIsSetAsideAndTheWindowComesAsUsual)
{
    // No audio device: many starts, and none needs one.
    Machine machine ("1920x1080", false);
    ASSERT_TRUE (machine.isReady());
    const auto settings = machine.settings();
    const auto backup = settings.getSiblingFile ("Parlune.settings.bak");
    std::optional<ApplicationProcess> parlune;

    // The first start writes the built-in packages and the program's own settings.
    ASSERT_TRUE (startAndClose (machine, parlune).has_value()) << parlune->output();
    EXPECT_TRUE (farBelowTheBounds (settings));

    const auto normalStart = [&]
    {
        settings.deleteFile();
        const auto took = startAndClose (machine, parlune);
        EXPECT_TRUE (took.has_value()) << parlune->output();
        return took.value_or (std::chrono::milliseconds (0));
    };

    const struct
    {
        const char* what;
        std::optional<juce::MemoryBlock> content; // none: a FIFO
    } cases[] = {
        { "a FIFO", std::nullopt },
        { "150,000 entries", compressed (records (distinctEntries (150000))) },
        { "150,000 entries in the XML format", xmlFile (distinctEntries (150000)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A busy machine varies the same start by seconds: one of up to three rounds must show it.
        std::string rounds;
        bool asUsual = false;
        for (int round = 0; round < 3 && ! asUsual; ++round)
        {
            backup.deleteFile();
            const auto before = normalStart();

            settings.deleteFile();
            if (c.content.has_value())
                ASSERT_TRUE (settings.replaceWithData (c.content->getData(), c.content->getSize()));
            else
                ASSERT_EQ (::mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
            const auto start = startAndClose (machine, parlune);
            ASSERT_TRUE (start.has_value()) << parlune->output();
            EXPECT_TRUE (parlune->output().contains ("\"" + backup.getFullPathName() + "\"")) << parlune->output();
            EXPECT_TRUE (c.content.has_value() ? sameBytes (bytesOf (backup), *c.content) : isFifo (backup));
            EXPECT_NE (readSettingsSections (settings)["BootLog"], nullptr);

            const auto normal = std::max (before, normalStart());
            asUsual = *start <= normal + std::chrono::seconds (1);
            rounds += std::to_string (start->count()) + " ms against " + std::to_string (normal.count()) + " ms; ";
        }
        EXPECT_TRUE (asUsual) << rounds;
    }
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
