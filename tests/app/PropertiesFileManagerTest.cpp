/*
 * Exercises the settings store from version-text conversion through start-up, saving and recovery.
 * SettingsLaunch stands for one run of the application: it opens the default settings file, hands
 * it to the store and counts version alerts and quit requests. Its start() keeps the order: load,
 * confirm the version, prepare the migrations, run them. writeSettingsOfVersion leaves a file as
 * an earlier run would. decodeSettingsFile reads the saved bytes without the store, so the tests
 * check the file itself. Fixture tests each get a fresh home folder, under which the default
 * settings file lies.
 */
#include "services/PropertiesFileManager.h"
#include "services/VersionStringToNumber.h"

#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <thread>

using ambrel::PropertiesFileManager;
using testsupport::ScopedHome;

// Each dot-separated part is read as atoi reads it: leading spaces and a sign are allowed, reading
// stops at the first non-digit, and no digits gives 0. The first three parts weigh 1000000, 1000
// and 1, and a fourth is dropped. For " 7. +8.-1" this gives 7 * 1000000 + 8 * 1000 - 1 = 7007999;
// for "0-beta.3" it gives 0 + 3 * 1000 = 3000.
TEST (VersionStringToNumber, ReadsPartsLikeAtoi)
{
    const struct
    {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        { "1.2.0", 1002000 },   { "2", 2000000 },
        { "1.2.3.4", 1002003 }, { "", 0 },
        { "letters", 0 },       { "10.0.0", 10000000 },
        { "1.10", 1010000 },    { "1..2", 1000002 },
        { "0-beta.3", 3000 },   { " 7. +8.-1", 7007999 },
        { "1.2.3x", 1002003 },  { "5000.0.0", (std::int32_t) 705032704 }, // 5 000 000 000 in 32-bit arithmetic
    };

    for (const auto& c : cases)
        EXPECT_EQ (ambrel::versionStringToNumber (c.text), c.expected) << '"' << c.text << '"';
}

namespace
{
// Appends its name to a log shared by reference, so the log must outlive the listener; the log's
// order then shows which listeners a save asked, and in what order.
class RecordingListener : public PropertiesFileManager::Listener
{
public:
    RecordingListener (juce::String nameToUse, juce::StringArray& logToUse)
        : name (std::move (nameToUse))
        , log (logToUse)
    {
    }

    void saveProperties() override { log.add (name); }

    juce::String name;
    juce::StringArray& log;
};

// A null version leaves the ApplicationVersion attribute out, which the migration test uses as a
// boot log that names no version.
std::unique_ptr<juce::XmlElement> bootLog (const char* version)
{
    auto element = std::make_unique<juce::XmlElement> ("BOOTLOG");

    if (version != nullptr)
        element->setAttribute ("ApplicationVersion", version);

    return element;
}

// One run of the application against the settings file: the store, and the file as the store
// opens it (whatever it cannot use set aside first, without a line on standard error here).
struct SettingsLaunch
{
    // The report callback drops every message. Both other callbacks capture this, so the counters
    // belong to this launch and alertAnswer must be set before start() reaches the version check.
    SettingsLaunch()
    {
        store.setReport ([] (const juce::String&) {});
        file = store.openPropertiesFile (PropertiesFileManager::getDefaultSettingsFile());
        store.setPropertiesFile (file.get());
        store.setVersionAlert (
            [this]
            {
                ++alertsShown;
                return alertAnswer;
            });
        store.setQuitRequest ([this] { ++quitRequests; });
    }

    // Start-up up to the migrations; false when the run ends at the version alert.
    bool start()
    {
        store.loadSettings();

        // A false answer ends the run before any migration, so nothing in BundleData is touched.
        if (! store.confirmSettingsVersion())
            return false;

        store.prepareMigrations();
        store.runMigrations();
        return true;
    }

    PropertiesFileManager store;
    // The store receives only file.get(); this member keeps the file alive for the launch.
    std::unique_ptr<juce::PropertiesFile> file;
    // The value the version alert returns: the tests use 0 to quit and 1 to go on from defaults.
    int alertAnswer = 0;
    int alertsShown = 0;
    int quitRequests = 0;
};

// Leaves a settings file as the given version would have written it.
void writeSettingsOfVersion (const char* version)
{
    // The settings are loaded before anything is set, because a store that has not loaded writes
    // nothing on save. The OSCSetup port of 9000 is the value later tests expect to survive
    // migrations and reopening.
    SettingsLaunch earlier;
    earlier.store.loadSettings();
    earlier.store.setSection ("BootLog", bootLog (version));
    earlier.store.setSection ("OSCSetup", juce::parseXML ("<OSCSETUP PortNumber=\"9000\"/>"));
    earlier.store.saveSettings();
}

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// The framework's compressed properties format: "CPRP", then a zlib stream of a
// little-endian count and null-terminated key and value texts.
std::map<juce::String, juce::String> decodeSettingsFile (const juce::File& file)
{
    const auto bytes = readBytes (file);
    std::map<juce::String, juce::String> values;

    // A missing tag records a test failure and returns an empty map, so later lookups fail as
    // well.
    if (bytes.getSize() < 4 || std::memcmp (bytes.getData(), "CPRP", 4) != 0)
    {
        ADD_FAILURE() << "not a compressed properties file";
        return values;
    }

    // The four tag bytes are skipped, and the rest is inflated as a zlib stream, not gzip.
    juce::MemoryInputStream compressed (bytes.begin() + 4, bytes.getSize() - 4, false);
    juce::GZIPDecompressorInputStream inflater (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock plain;
    inflater.readIntoMemoryBlock (plain);

    juce::MemoryInputStream records (plain, false);
    // The count comes first, then a key and a value text per record; isExhausted checks that no
    // bytes follow the last record.
    const int count = records.readInt();

    for (int i = 0; i < count; ++i)
    {
        const auto key = records.readString();
        values[key] = records.readString();
    }

    EXPECT_TRUE (records.isExhausted());
    return values;
}

// The content is plain text, not a package; the first migration still deletes such files by their
// .ppc name.
void makeFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("package");
}

// BundleData is a sibling of the settings file, so it too lies under the scoped home.
juce::File bundleData() { return PropertiesFileManager::getDefaultSettingsFile().getSiblingFile ("BundleData"); }
}

class SettingsStore : public testing::Test
{
protected:
    // Declared before settingsFile so the home is in place when the default path is computed,
    // since members are built in declaration order.
    ScopedHome home;
    juce::File settingsFile { PropertiesFileManager::getDefaultSettingsFile() };
};

TEST_F (SettingsStore, FileLiesInTheConfigFolderOfHome)
{
    EXPECT_EQ (settingsFile, home.folder.getChildFile (".config/Parlune/Parlune.settings"));
}

TEST_F (SettingsStore, SectionNamesByPosition)
{
    EXPECT_EQ (PropertiesFileManager::getSectionName (PropertiesFileManager::BootLog), "BootLog");
    EXPECT_EQ (PropertiesFileManager::getSectionName (PropertiesFileManager::PupackMetaDataForDevelop),
               "PupackMetaDataForDevelop");
    EXPECT_EQ (PropertiesFileManager::getSectionName (PropertiesFileManager::OSCSetup), "OSCSetup");
    EXPECT_EQ (PropertiesFileManager::getSectionName (-1), "");
    EXPECT_EQ (PropertiesFileManager::getSectionName (12), "");
}

// With no settings file there is no stored version, so no alert shows and the first migration
// runs. It deletes .ppc files in BundleData whatever the case of the extension, in subfolders too,
// and leaves other files. A file that does not exist is not unreadable, so no backup is made.
TEST_F (SettingsStore, FirstStartRunsTheFirstMigrationWithoutAlert)
{
    SettingsLaunch run;
    makeFile (bundleData().getChildFile ("Old.ppc"));
    makeFile (bundleData().getChildFile ("deeper/Other.PPC"));
    makeFile (bundleData().getChildFile ("notes.txt"));

    ASSERT_TRUE (run.start());

    EXPECT_EQ (run.alertsShown, 0);
    EXPECT_FALSE (bundleData().getChildFile ("Old.ppc").exists());
    EXPECT_FALSE (bundleData().getChildFile ("deeper/Other.PPC").exists());
    EXPECT_TRUE (bundleData().getChildFile ("notes.txt").exists());
    EXPECT_FALSE (run.store.getBackupFile().exists());
}

// The file is checked and read once, when it is opened: the start then works from what was read,
// and a change to the file meanwhile is neither read nor taken for damage.
TEST_F (SettingsStore, TheFileIsReadOnceWhenOpened)
{
    // run is built after the file is written, so the file is opened and read there. The text
    // written afterwards would be unreadable, yet start still finds port 9000 and makes no backup.
    writeSettingsOfVersion ("1.2.0");
    SettingsLaunch run;
    ASSERT_TRUE (settingsFile.replaceWithText ("no settings at all"));

    ASSERT_TRUE (run.start());
    ASSERT_NE (run.store.getSection ("OSCSetup"), nullptr);
    EXPECT_EQ (run.store.getSection ("OSCSetup")->getIntAttribute ("PortNumber"), 9000);
    EXPECT_EQ (run.alertsShown, 0);
    EXPECT_FALSE (run.store.getBackupFile().exists());
}

TEST_F (SettingsStore, FirstMigrationCreatesTheBundleFolder)
{
    SettingsLaunch run;
    ASSERT_TRUE (run.start());
    EXPECT_TRUE (bundleData().isDirectory());
}

// Only settings older than 1.1.0, or with no version at all, delete the built-in packages;
// OSCSetup survives every case. The cases share one home: each one rewrites the settings and
// recreates Builtin.ppc.
TEST_F (SettingsStore, MigrationRunsOnlyForOlderSettings)
{
    const struct
    {
        const char* storedVersion; // null: a boot log without a version
        bool packagesDeleted;
    } cases[] = {
        { "1.0.5", true },
        { "1.1.0", false },
        { "1.2.0", false },
        { nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedVersion != nullptr ? c.storedVersion : "no version");
        writeSettingsOfVersion (c.storedVersion);
        makeFile (bundleData().getChildFile ("Builtin.ppc"));

        SettingsLaunch run;
        ASSERT_TRUE (run.start());

        EXPECT_EQ (run.alertsShown, 0);
        EXPECT_EQ (! bundleData().getChildFile ("Builtin.ppc").exists(), c.packagesDeleted);
        ASSERT_NE (run.store.getSection ("OSCSetup"), nullptr);
        EXPECT_EQ (run.store.getSection ("OSCSetup")->getIntAttribute ("PortNumber"), 9000);
    }
}

TEST_F (SettingsStore, QuittingAtTheVersionAlertLeavesTheFileUntouched)
{
    writeSettingsOfVersion ("1.3.0");
    const auto before = readBytes (settingsFile);
    makeFile (bundleData().getChildFile ("Builtin.ppc"));

    {
        SettingsLaunch run;
        run.alertAnswer = 0;
        EXPECT_FALSE (run.start());
        EXPECT_EQ (run.alertsShown, 1);
        EXPECT_EQ (run.quitRequests, 1);
        EXPECT_FALSE (run.store.isSavingEnabled());

        // Shutdown still saves; nothing may reach the file.
        run.store.setSection ("BootLog", bootLog ("1.2.0"));
        run.store.saveSettings();
    }

    EXPECT_EQ (readBytes (settingsFile), before);
    EXPECT_TRUE (bundleData().getChildFile ("Builtin.ppc").exists());

    SettingsLaunch later;
    later.alertAnswer = 0;
    EXPECT_FALSE (later.start());
    EXPECT_EQ (later.alertsShown, 1);
}

// Answer 1 goes on with every section empty. The BootLog saved here is 1.2.0, so the next launch
// shows no alert and the old OSCSetup is gone.
TEST_F (SettingsStore, ResettingAtTheVersionAlertStartsFromDefaults)
{
    writeSettingsOfVersion ("1.3.0");

    {
        SettingsLaunch run;
        run.alertAnswer = 1;
        ASSERT_TRUE (run.start());
        EXPECT_EQ (run.alertsShown, 1);
        EXPECT_EQ (run.quitRequests, 0);

        for (int position = 0; position < PropertiesFileManager::numSections; ++position)
            EXPECT_EQ (run.store.getSection (PropertiesFileManager::getSectionName (position)), nullptr);

        run.store.setSection ("BootLog", bootLog ("1.2.0"));
        run.store.saveSettings();
    }

    SettingsLaunch later;
    ASSERT_TRUE (later.start());
    EXPECT_EQ (later.alertsShown, 0);
    EXPECT_EQ (later.store.getSection ("OSCSetup"), nullptr);
}

// A second add of the same listener and an add of null are both ignored, and a removed listener is
// not asked.
TEST_F (SettingsStore, ListenersAreAskedOnceEachInRegistrationOrder)
{
    juce::StringArray log;
    RecordingListener first ("first", log), second ("second", log), removed ("removed", log);

    SettingsLaunch run;
    run.store.loadSettings();
    run.store.addListener (&first);
    run.store.addListener (&second);
    run.store.addListener (&first);
    run.store.addListener (nullptr);
    run.store.addListener (&removed);
    run.store.removeListener (&removed);
    run.store.saveSettings();

    EXPECT_EQ (log, juce::StringArray ({ "first", "second" }));
}

// A section set by a listener during saveSettings is in the file written by that same save, so
// listeners are asked before the file is written.
TEST_F (SettingsStore, ListenerWritesReachTheFileOfThatSave)
{
    struct OscOwner : PropertiesFileManager::Listener
    {
        explicit OscOwner (PropertiesFileManager& s)
            : store (s)
        {
        }
        void saveProperties() override
        {
            store.setSection ("OSCSetup", juce::parseXML ("<OSCSETUP PortNumber=\"7000\"/>"));
        }
        PropertiesFileManager& store;
    };

    {
        SettingsLaunch run;
        run.store.loadSettings();
        OscOwner owner (run.store);
        run.store.addListener (&owner);
        run.store.saveSettings();
        run.store.removeListener (&owner);
    }

    EXPECT_TRUE (decodeSettingsFile (settingsFile)["OSCSetup"].contains ("PortNumber=\"7000\""));
}

// A save before loadSettings writes nothing; a store given no file stays unloaded and never
// creates the file.
TEST_F (SettingsStore, NothingIsWrittenBeforeLoadingOrWithoutAFile)
{
    {
        SettingsLaunch run;
        run.store.setSection ("BootLog", bootLog ("1.2.0"));
        run.store.saveSettings();
    }
    EXPECT_FALSE (settingsFile.exists());

    PropertiesFileManager storeWithoutFile;
    storeWithoutFile.loadSettings();
    storeWithoutFile.saveSettings();
    EXPECT_FALSE (storeWithoutFile.isLoaded());
    EXPECT_FALSE (settingsFile.exists());
}

// Setting a section to null saves it as an empty value, not as a missing key. Text that is not
// valid XML, written straight into the file, reads back as no section, and with no readable
// BootLog the version check passes.
TEST_F (SettingsStore, NullAndUnparsableSectionsReadBackEmpty)
{
    {
        SettingsLaunch run;
        run.store.loadSettings();
        run.store.setSection ("UpdateSetup", juce::parseXML ("<UPDATESETUP SkipVersion=\"1.3.0\"/>"));
        run.store.setSection ("UpdateSetup", nullptr);
        run.store.saveSettings();
        run.file->setValue ("OSCSetup", "<OSCSETUP><PORT></OSCSETUP>");
        run.file->setValue ("BootLog", "not xml");
        run.file->save();
    }

    const auto values = decodeSettingsFile (settingsFile);
    ASSERT_EQ (values.count ("UpdateSetup"), 1u);
    EXPECT_EQ (values.at ("UpdateSetup"), "");

    SettingsLaunch later;
    later.store.loadSettings();
    EXPECT_EQ (later.store.getSection ("UpdateSetup"), nullptr);
    EXPECT_EQ (later.store.getSection ("OSCSetup"), nullptr);
    EXPECT_EQ (later.store.getSection ("BootLog"), nullptr);
    EXPECT_TRUE (later.store.confirmSettingsVersion());
}

// Names are matched exactly: an unknown name and a differently cased one both give null.
TEST_F (SettingsStore, UnknownNamesHoldNothing)
{
    PropertiesFileManager store;
    EXPECT_EQ (store.getSection ("NoSuchSection"), nullptr);
    EXPECT_EQ (store.getSection ("bootlog"), nullptr);
}

// The pointer from getSection is wrapped and set back under the same name. The store must not
// delete the element it is being handed, or the attribute read below would be gone.
TEST_F (SettingsStore, HandingBackTheStoredElementKeepsItsContent)
{
    PropertiesFileManager store;
    store.setSection ("BootLog", bootLog ("1.1.0"));

    store.setSection ("BootLog", std::unique_ptr<juce::XmlElement> (store.getSection ("BootLog")));

    ASSERT_NE (store.getSection ("BootLog"), nullptr);
    EXPECT_EQ (store.getSection ("BootLog")->getStringAttribute ("ApplicationVersion"), "1.1.0");
}

// Every section is written as a key, even those never set, which read back as empty text; a set
// section is a whole XML document with its declaration.
TEST_F (SettingsStore, SavedFileDecodesToEverySection)
{
    {
        SettingsLaunch run;
        run.store.loadSettings();
        run.store.setSection ("BootLog", bootLog ("1.2.0"));
        run.store.saveSettings();
    }

    const auto values = decodeSettingsFile (settingsFile);

    ASSERT_EQ (values.size(), (size_t) PropertiesFileManager::numSections);
    for (int position = 0; position < PropertiesFileManager::numSections; ++position)
        EXPECT_EQ (values.count (PropertiesFileManager::getSectionName (position)), 1u);

    const auto& document = values.at ("BootLog");
    EXPECT_TRUE (document.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto element = juce::parseXML (document);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "BOOTLOG");
    EXPECT_EQ (element->getStringAttribute ("ApplicationVersion"), "1.2.0");
    EXPECT_EQ (values.at ("AudioDeviceSetup"), "");
}

TEST_F (SettingsStore, UnreadableFileIsKeptBeforeItIsOverwritten)
{
    writeSettingsOfVersion ("1.1.0");
    const auto valid = readBytes (settingsFile);

    // Each unreadable content is written with create and appendData so that the empty case leaves
    // an empty file. An older .bak is placed each time, so the backup takes the next number,
    // Parlune.settings.2.bak, and holds the exact original bytes. Deleting it at the end lets the
    // next case get the same name.
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock tagOnly ("CPRP", 4);
    juce::MemoryBlock garbage ("this is not a settings file", 27);

    const struct
    {
        const char* name;
        juce::MemoryBlock content;
    } cases[] = {
        { "truncated", truncated },
        { "tag only", tagOnly },
        { "garbage", garbage },
        { "empty", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // replaceWithData deletes the file for empty data.
        settingsFile.deleteFile();
        ASSERT_TRUE (settingsFile.create().wasOk());
        ASSERT_TRUE (settingsFile.appendData (c.content.getData(), c.content.getSize()));

        const auto older = settingsFile.getSiblingFile ("Parlune.settings.bak");
        older.replaceWithText ("an older backup");

        SettingsLaunch run;
        ASSERT_TRUE (run.start());
        run.store.setSection ("BootLog", bootLog ("1.2.0"));
        run.store.saveSettings();

        // The older backup stays; this one takes the next number.
        EXPECT_EQ (run.store.getBackupFile(), settingsFile.getSiblingFile ("Parlune.settings.2.bak"));
        EXPECT_EQ (readBytes (run.store.getBackupFile()), c.content);
        EXPECT_EQ (older.loadFileAsString(), "an older backup");
        EXPECT_EQ (decodeSettingsFile (settingsFile).count ("BootLog"), 1u);
        run.store.getBackupFile().deleteFile();
    }
}

TEST_F (SettingsStore, ReadableFileMakesNoBackup)
{
    writeSettingsOfVersion ("1.1.0");

    SettingsLaunch run;
    ASSERT_TRUE (run.start());
    EXPECT_FALSE (run.store.getBackupFile().exists());
}

// With no free backup name the store refuses to save at all, so the unreadable file is never
// replaced.
TEST_F (SettingsStore, UnreadableFileWithoutRoomForABackupIsNeverOverwritten)
{
    const juce::MemoryBlock garbage ("not a settings file", 19);
    settingsFile.getParentDirectory().createDirectory();
    settingsFile.replaceWithData (garbage.getData(), garbage.getSize());

    // Every name a backup could take is taken.
    for (int number = 1; number <= 1000; ++number)
        PropertiesFileManager::getBackupName (settingsFile, number).create();

    SettingsLaunch run;
    ASSERT_TRUE (run.start());
    run.store.setSection ("BootLog", bootLog ("1.2.0"));
    run.store.saveSettings();

    EXPECT_FALSE (run.store.isSavingEnabled());
    EXPECT_EQ (readBytes (settingsFile), garbage);
}

// Eight threads ask for the instance at once and all must get the same pointer; deleteInstance
// afterwards leaves no store for later tests.
TEST (SettingsStoreInstance, ConcurrentFirstUseCreatesOneStore)
{
    std::vector<PropertiesFileManager*> seen (8, nullptr);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = PropertiesFileManager::getInstance(); });

    for (auto& thread : threads)
        thread.join();

    for (auto* store : seen)
        EXPECT_EQ (store, seen.front());

    PropertiesFileManager::deleteInstance();
}
