// What the program meets when it starts and cannot choose: stored numbers and the update
// server's answer. In process where a part suffices, else the program itself as a user starts it.
#include "app/UpdateChecker.h"
#include "app/VersionTrackerDownload.h"
#include "services/SettingsFileCheck.h"

#include "tests/support/RunningApplication.h"

#include <gtest/gtest.h>

#include <cmath>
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

