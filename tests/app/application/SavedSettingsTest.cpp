// What the program keeps of its settings from one start to the next, as a user starts it: with
// hostile packages installed and chosen, and where the settings cannot be saved at all.
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/RunningApplication.h"
#include "tests/support/VoicePackages.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace
{
// Where the normal run mode finds installed packages: a package of identity models at every
// engine rate, so that the program could run it.
void installPackage (const juce::File& settings, const juce::String& name, const std::string& description)
{
    auto entries = identityEntries (description, { 16000, 44100, 48000 });
    const auto archive = makeArchive (ArchiveEntries (entries.begin(), entries.end()));
    const auto file = settings.getSiblingFile ("AppendData").getChildFile (name + ".ppc");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (archive.data(), archive.size()));
}

int linesContaining (const juce::String& output, const juce::String& part)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (output))
        count += line.contains (part) ? 1 : 0;
    return count;
}
} // namespace

// Four packages whose texts ran to a million characters made the program write settings that its
// next start refused: every start began from the defaults. Such packages are damaged now, never
// listed, and the stored settings survive start after start, with nothing said about them.
TEST (SavedSettings, PackagesOfMillionCharacterTextsLeaveTheStoredSettingsAlone)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    const auto settings = machine.settings();

    // '&' is stored five times over; without its own identifier the target text is stored three
    // times as well. Chosen in both slots, two of them by identities of their own.
    const std::string million (1000000, '&');
    const std::string models = R"("formatVersion": 2, )";
    installPackage (settings, "target", "{" + models + R"("target": ")" + million + R"(", "narrator": "One"})");
    installPackage (settings, "identified",
                    "{" + models + R"("targetIdentifier": "Long", "narratorIdentifier": "Target", "target": ")"
                        + million + R"(", "narrator": "One"})");
    installPackage (settings, "narrator", "{" + models + R"("target": "Narrator", "narrator": ")" + million + R"("})");
    installPackage (settings, "title",
                    "{" + models + R"("target": "Long", "narrator": "Title", "ja": {"title": ")" + million + R"("}})");

    auto sections = jackDeviceSections();
    sections["AudioProcessorParameters"] = R"(<PROCESSORSETUP ReverbLevel="0.7"/>)";
    sections["OSCSetup"] = R"(<OSCSETUP PortNumber="9123" BindAddress="127.0.0.1"/>)";
    sections["PupackSelectorSlotForNormal"] = R"(<PUPACKSELECTORSLOT><SELECTED_SLOT SelectedSlot="0"/>)"
                                              R"(<SLOT_A Identifier="LongTarget"/><SLOT_B Identifier="LongTitle"/>)"
                                              R"(</PUPACKSELECTORSLOT>)";
    writeSettingsSections (settings, sections);

    for (int start = 1; start <= 3; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        ApplicationProcess parlune;
        const auto window = machine.x.waitForWindow (mainWindowTitle);
        ASSERT_NE (window, 0u) << parlune.output();
        ASSERT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();

        EXPECT_FALSE (settings.getSiblingFile ("Parlune.settings.bak").exists()) << parlune.output();
        EXPECT_FALSE (parlune.output().contains ("the settings")) << parlune.output();
        auto saved = readSettingsSections (settings);
        ASSERT_NE (saved["AudioProcessorParameters"], nullptr);
        EXPECT_NEAR (saved["AudioProcessorParameters"]->getDoubleAttribute ("ReverbLevel"), 0.7, 1e-6);
        ASSERT_NE (saved["OSCSetup"], nullptr);
        EXPECT_EQ (saved["OSCSetup"]->getIntAttribute ("PortNumber"), 9123);

        // Not one of them listed: damaged packages.
        ASSERT_NE (saved["PupackMetaDataForNormal"], nullptr);
        for (auto* package : saved["PupackMetaDataForNormal"]->getChildIterator())
            EXPECT_FALSE (package->getStringAttribute ("FilePath").contains ("AppendData"))
                << package->getStringAttribute ("FilePath");
    }
}

// Settings the program cannot save are no longer lost without a word: one line on standard error
// names the path and the reason, however often the program saves, and it runs and quits as usual.
TEST (SavedSettings, SettingsThatCannotBeSavedAreReportedOnce)
{
    if (! inOwnMountNamespace() && canMakeOwnMountNamespace())
    {
        EXPECT_TRUE (passesInOwnMountNamespace());
        return;
    }

    // No audio device: neither case needs one.
    Machine machine ("1920x1080", false);
    ASSERT_TRUE (machine.isReady());
    const auto config = machine.home.folder.getChildFile (".config");

    const struct
    {
        const char* what;
        bool mounts;
        std::function<bool()> before; // false when the case could not be set up
        juce::File named;
        const char* reason;
    } cases[] = {
        { "a file where the configuration folder belongs", false, [&] { return config.replaceWithText ("a file"); },
          config.getChildFile ("Parlune"), "Not a directory" },
        { "a read-only home", true, [&] { return mountTmpfs (machine.home.folder, "ro"); }, config,
          "Read-only file system" },
    };

    juce::StringArray notRun;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.mounts && ! inOwnMountNamespace())
        {
            notRun.add (c.what);
            continue;
        }
        if (! c.before())
        {
            ADD_FAILURE() << "could not be set up";
            continue;
        }

        ApplicationProcess parlune;
        const auto window = machine.x.waitForWindow (mainWindowTitle);
        ASSERT_NE (window, 0u) << parlune.output();
        EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();

        const auto output = parlune.output();
        EXPECT_EQ (linesContaining (output, "the settings are not saved"), 1) << output;
        EXPECT_EQ (linesContaining (output, "\"" + c.named.getFullPathName() + "\""), 1) << output;
        EXPECT_EQ (linesContaining (output, c.reason), 1) << output;
    }
    run ({ "umount", machine.home.folder.getFullPathName().toStdString() });
    if (! notRun.isEmpty())
        GTEST_SKIP() << "without a mount namespace of its own: " << notRun.joinIntoString (", ");
}
