// The settings file as the application opens it at start, against files a user did not write:
// damaged, nested without end, expanding without end, no files at all, links; and the package
// library's folder when it is a link into the user's own files. And the file as the application
// saves it: never one its next start refuses, never half of one.
#include "services/PropertiesFileManager.h"
#include "services/PupackInfoList.h"
#include "services/SettingsFileCheck.h"

#include "tests/support/OwnMountNamespace.h"
#include "tests/support/PupackTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/SettingsFileBytes.h"
#include "tests/support/VoicePackages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

using ambrel::PropertiesFileManager;
using ambrel::SettingsFileCheck;
using testsupport::bytesOf;
using testsupport::compressed;
using testsupport::distinctEntries;
using testsupport::isFifo;
using testsupport::plainTagged;
using testsupport::records;
using testsupport::sameBytes;
using testsupport::ScopedHome;
using testsupport::xmlFile;

namespace
{
std::string repeated (const std::string& part, size_t times)
{
    std::string text;
    text.reserve (part.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

std::string nested (size_t levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); }

juce::MemoryBlock text (const std::string& content) { return { content.data(), content.size() }; }

// A compressed file that inflates to the given number of zero bytes.
juce::MemoryBlock bomb (size_t inflated)
{
    juce::MemoryOutputStream out;
    out.write ("CPRP", 4);
    {
        juce::GZIPCompressorOutputStream zipped (out, 9);
        const juce::HeapBlock<char> zeros (1 << 20, true);
        for (size_t written = 0; written < inflated; written += 1 << 20)
            zipped.write (zeros, 1 << 20);
    }
    return out.getMemoryBlock();
}

bool isLink (const juce::File& file) { return file.isSymbolicLink(); }

// The bytes of a compressed settings file's records.
juce::int64 expandedSize (const juce::MemoryBlock& content)
{
    juce::MemoryInputStream compressed (content.begin() + 4, content.getSize() - 4, false);
    juce::GZIPDecompressorInputStream inflater (compressed);
    juce::MemoryBlock records;
    inflater.readIntoMemoryBlock (records);
    return (juce::int64) records.getSize();
}

std::unique_ptr<juce::XmlElement> bootLog (const char* version)
{
    auto element = std::make_unique<juce::XmlElement> ("BOOTLOG");
    element->setAttribute ("ApplicationVersion", version);
    return element;
}

// One start as the application makes it: the file opened through the store, then loaded; the
// lines the store would write to standard error are kept.
struct Start
{
    Start()
    {
        store.setReport ([this] (const juce::String& line) { lines.add (line); });
        store.setQuitRequest ([] {});
        file = store.openPropertiesFile (PropertiesFileManager::getDefaultSettingsFile());
        store.setPropertiesFile (file.get());
        store.loadSettings();
    }

    // What a run leaves: its boot log, saved.
    void save()
    {
        store.setSection ("BootLog", bootLog ("1.2.0"));
        store.saveSettings();
    }

    PropertiesFileManager store;
    juce::StringArray lines;
    std::unique_ptr<juce::PropertiesFile> file;
};

class SettingsFileInputs : public testing::Test
{
protected:
    void write (const juce::MemoryBlock& content) const
    {
        settings.getParentDirectory().createDirectory();
        settings.deleteFile();
        ASSERT_TRUE (settings.create().wasOk());
        ASSERT_TRUE (settings.appendData (content.getData(), content.getSize()));
    }

    // The sections of the file at the path, read as the program reads them.
    std::unique_ptr<juce::XmlElement> savedSection (const juce::File& file, const char* name) const
    {
        PropertiesFileManager reader;
        reader.setReport ([] (const juce::String&) {});
        auto opened = reader.openPropertiesFile (file);
        reader.setPropertiesFile (opened.get());
        reader.loadSettings();
        auto* section = reader.getSection (name);
        return section != nullptr ? std::make_unique<juce::XmlElement> (*section) : nullptr;
    }

    ScopedHome home;
    juce::File settings = PropertiesFileManager::getDefaultSettingsFile();
};
} // namespace

// What the framework would choke on or half read: set aside byte for byte before it reads
// anything, one line naming the backup, defaults for every section, and a sound file after the
// next save.
TEST_F (SettingsFileInputs, DamagedFilesAreSetAsideBeforeTheFrameworkReadsThem)
{
    const std::string port = "<OSCSETUP PortNumber=\"9000\"/>";
    const auto deepXml = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"OSCSetup\">" + nested (100000)
                         + "</VALUE></PROPERTIES>";

    juce::MemoryBlock sparse;
    sparse.setSize ((size_t) SettingsFileCheck::maximumBytes + 1, true);

    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } cases[] = {
        { "a section nested 1,000 levels",
          compressed (records ({ { "BootLog", nested (1000) }, { "OSCSetup", port } })) },
        { "a section nested 300,000 levels", compressed (records ({ { "OSCSetup", nested (300000) } })) },
        { "a section one level deeper than allowed", compressed (records ({ { "OSCSetup", nested (65) } })) },
        { "an XML settings file nested 100,000 levels", text (deepXml) },
        { "an XML settings file with a document type", text ("<!DOCTYPE PROPERTIES><PROPERTIES/>") },
        { "a 1 MB file that inflates to 1 GB", bomb (size_t (1) << 30) },
        { "a file larger than 16 MiB", sparse },
        { "a record count beyond the data", plainTagged (records ({ { "OSCSetup", port } }, 0x40000000)) },
        { "a record count whose double overflows", compressed (records ({ { "OSCSetup", port } }, 0x7fffffff)) },
        { "a negative record count", plainTagged (records ({ { "OSCSetup", port } }, -2)) },
        { "no settings file at all", text ("just some text") },
        { "empty", {} },
        // The framework's loader searches the keys read so far for each entry it reads.
        { "150,000 entries", compressed (records (distinctEntries (150000))) },
        { "150,000 entries in the XML format", xmlFile (distinctEntries (150000)) },
        { "a thousand entries whose keys share 16 KiB", compressed (records (distinctEntries (1000, 16 * 1024))) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.folder.getChildFile (".config").deleteRecursively();
        write (c.content);

        Start start;
        ASSERT_TRUE (start.store.isSavingEnabled());
        const auto backup = settings.getSiblingFile ("Parlune.settings.bak");
        EXPECT_EQ (start.store.getBackupFile(), backup);
        EXPECT_TRUE (sameBytes (bytesOf (backup), c.content));
        ASSERT_EQ (start.lines.size(), 1) << start.lines.joinIntoString ("\n");
        EXPECT_TRUE (start.lines[0].contains (backup.getFullPathName())) << start.lines[0];

        for (int position = 0; position < PropertiesFileManager::numSections; ++position)
            EXPECT_EQ (start.store.getSection (PropertiesFileManager::getSectionName (position)), nullptr);

        start.save();
        ASSERT_NE (savedSection (settings, "BootLog"), nullptr);
        EXPECT_EQ (savedSection (settings, "OSCSetup"), nullptr);
    }
}

TEST_F (SettingsFileInputs, SectionsUpToTheLimitReadAndMalformedOnesStayEmpty)
{
    const std::string deepest = std::string ("<OSCSETUP PortNumber=\"9000\">") + nested (63) + "</OSCSETUP>";
    // Entities that expand into themselves; not plain XML, so the parser never sees it.
    const std::string entities = "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>";
    write (compressed (records ({ { "OSCSetup", deepest }, { "BootLog", entities }, { "UpdateSetup", "<a b=c>" } })));

    Start start;
    ASSERT_NE (start.store.getSection ("OSCSetup"), nullptr);
    EXPECT_EQ (start.store.getSection ("OSCSetup")->getIntAttribute ("PortNumber"), 9000);
    EXPECT_EQ (start.store.getSection ("BootLog"), nullptr);
    EXPECT_EQ (start.store.getSection ("UpdateSetup"), nullptr);
    EXPECT_EQ (start.store.getBackupFile(), juce::File());
    EXPECT_TRUE (start.lines.isEmpty()) << start.lines.joinIntoString ("\n");
}

// The check counts what the framework's loader walks: the records of the binary formats, the
// elements of the XML format's root (what a section holds inside its entry is no entry). Up to the
// bounds the loader reads every entry.
TEST_F (SettingsFileInputs, TheEntriesAndKeysTheLoaderReadsAreBounded)
{
    const auto maximum = SettingsFileCheck::maximumEntries;
    const auto keyLength = SettingsFileCheck::maximumKeyBytes / 16;
    ASSERT_EQ (keyLength * 16, SettingsFileCheck::maximumKeyBytes);

    auto withLargeSection = distinctEntries (maximum);
    withLargeSection.begin()->second = "<PUPACKMETADATA>" + repeated ("<PUPACK/>", 2 * maximum) + "</PUPACKMETADATA>";
    const auto tooMany = "more than " + juce::String (maximum) + " entries";
    const auto tooLong = "keys hold more than " + juce::String (SettingsFileCheck::maximumKeyBytes / 1024) + " KiB";

    const struct
    {
        const char* what;
        juce::MemoryBlock content;
        size_t loaded;        // the entries the framework reads
        juce::String problem; // empty for a file that is read
    } cases[] = {
        { "as many entries as allowed", compressed (records (distinctEntries (maximum))), maximum, {} },
        { "one entry more", compressed (records (distinctEntries (maximum + 1))), 0, tooMany },
        { "one entry more, uncompressed", plainTagged (records (distinctEntries (maximum + 1))), 0, tooMany },
        { "as many XML entries as allowed, one a section of many elements", xmlFile (withLargeSection), maximum, {} },
        { "one XML entry more", xmlFile (distinctEntries (maximum + 1)), 0, tooMany },
        { "an element of another name beside as many XML entries", xmlFile (distinctEntries (maximum), "<OTHER/>"), 0,
          tooMany },
        { "as many key bytes as allowed", compressed (records (distinctEntries (16, keyLength))), 16, {} },
        { "one key byte more", compressed (records (distinctEntries (16, keyLength + 1))), 0, tooLong },
        { "one XML key byte more", xmlFile (distinctEntries (16, keyLength + 1)), 0, tooLong },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.folder.getChildFile (".config").deleteRecursively();
        write (c.content);

        Start start;
        EXPECT_EQ ((size_t) start.file->getAllProperties().size(), c.loaded);
        if (c.problem.isNotEmpty())
        {
            EXPECT_TRUE (sameBytes (bytesOf (start.store.getBackupFile()), c.content));
            ASSERT_EQ (start.lines.size(), 1);
            EXPECT_TRUE (start.lines[0].contains (c.problem)) << start.lines[0];
        }
        else
        {
            EXPECT_EQ (start.store.getBackupFile(), juce::File());
            EXPECT_TRUE (start.lines.isEmpty()) << start.lines.joinIntoString ("\n");
        }
    }
}

// The settings of every section and a library of thousands of ordinary packages. They stay far
// below the bounds and read as they are, in the format the program writes and in the
// framework's XML format, where the elements of a section lie inside its entry.
TEST_F (SettingsFileInputs, TheLargestSettingsTheProgramWritesReadAsTheyAre)
{
    const int packages = 3000;
    const juce::StringArray librarySections { "PupackMetaDataForNormal", "PupackMetaDataForDevelop", "PupackPathList" };
    {
        Start first;
        for (int position = 0; position < PropertiesFileManager::numSections; ++position)
        {
            const auto name = PropertiesFileManager::getSectionName (position);
            auto element = std::make_unique<juce::XmlElement> (name.toUpperCase());
            for (int i = 0; librarySections.contains (name) && i < packages; ++i)
            {
                auto* package = element->createNewChildElement ("PUPACK");
                for (auto* attribute : { "Identifier", "TargetIdentifier", "NarratorIdentifier", "Target", "Narrator" })
                    package->setAttribute (attribute, juce::Uuid().toString());
                package->setAttribute ("FilePath", "/home/someone/voices/" + juce::String (i) + ".ppc");
            }
            first.store.setSection (name, std::move (element));
        }
        first.save();
    }

    EXPECT_TRUE (testsupport::farBelowTheBounds (settings));

    for (const bool asXml : { false, true })
    {
        SCOPED_TRACE (asXml ? "in the XML format" : "as written");
        if (asXml)
        {
            auto options = PropertiesFileManager::getSettingsFileOptions();
            options.storageFormat = juce::PropertiesFile::storeAsXML;
            juce::PropertiesFile converted (settings, options);
            ASSERT_TRUE (converted.save());
            ASSERT_TRUE (settings.loadFileAsString().startsWith ("<?xml"));
        }

        Start start;
        EXPECT_EQ (start.store.getBackupFile(), juce::File());
        EXPECT_TRUE (start.lines.isEmpty()) << start.lines.joinIntoString ("\n");
        for (const auto& name : librarySections)
        {
            ASSERT_NE (start.store.getSection (name), nullptr) << name;
            EXPECT_EQ (start.store.getSection (name)->getNumChildElements(), packages) << name;
        }
    }
}

// The package texts the settings keep (identifiers, title, target, narrator) at their bounds, of
// the character stored longest ('"', written "&quot;"), in the path list the library writes for
// the packages it references. As many as keep the file within the check's bounds are saved and
// read back through it; with more, nothing is written: the file saved before stays, and one line
// says why. The library itself lists any number of packages.
TEST_F (SettingsFileInputs, TheLargestSettingsTheProgramWritesPassItsOwnCheck)
{
    const auto appendData = settings.getSiblingFile ("AppendData");
    const auto addPackages = [&appendData] (int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            // A JSON text of the bound's length in UTF-8, distinct by its start.
            const auto atTheBound = [i] (const char* what)
            {
                const std::string start = what + std::to_string (i);
                std::string json = "\"" + start;
                for (size_t n = start.size(); n < Pupack_private::maxNameBytes; ++n)
                    json += "\\\"";
                return json + "\"";
            };
            const auto description = "{\"targetIdentifier\":" + atTheBound ("t")
                                     + ",\"narratorIdentifier\":" + atTheBound ("n") + ",\"title\":" + atTheBound ("T")
                                     + ",\"target\":" + atTheBound ("A") + ",\"narrator\":" + atTheBound ("N") + "}";
            const auto archive = testsupport::makeArchive ({ { "model.json", description } });
            appendData.getChildFile ("voice" + juce::String (i).paddedLeft ('0', 4) + ".ppc")
                .replaceWithData (archive.data(), archive.size());
        }
    };
    // The develop run mode lists the packages its path list names, and writes the list again with
    // their texts.
    const auto referenceAll = [&appendData]
    {
        Start start;
        auto pathList = std::make_unique<juce::XmlElement> ("PUPACKSETUP");
        for (const auto& file : PupackInfoList::findPackageFiles (appendData))
            pathList->createNewChildElement ("PUPACK")->setAttribute ("FilePath", file.getFullPathName());
        start.store.setSection ("PupackPathList", std::move (pathList));
        start.save();
    };
    juce::StringArray lines;
    const auto develop = [&lines] (int packages)
    {
        testsupport::Launch launch (RunMode::develop);
        launch.store.setReport ([&lines] (const juce::String& line) { lines.add (line); });
        EXPECT_EQ (launch.start().getNumPupackInfos(), packages);
    };

    const int fitting = 360;
    appendData.createDirectory();
    addPackages (0, fitting);
    referenceAll();
    develop (fitting);
    EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("\n");

    const auto expanded = expandedSize (bytesOf (settings));
    EXPECT_GT (expanded, SettingsFileCheck::maximumBytes * 9 / 10) << "not near the bound";
    RecordProperty ("ExpandedBytes", std::to_string (expanded));
    EXPECT_EQ (SettingsFileCheck::check (settings).verdict, SettingsFileCheck::Verdict::readable);
    const auto section = savedSection (settings, "PupackPathList");
    ASSERT_NE (section, nullptr);
    EXPECT_EQ (section->getNumChildElements(), fitting);
    ASSERT_NE (section->getFirstChildElement(), nullptr);
    EXPECT_EQ (section->getFirstChildElement()->getStringAttribute ("Title").getNumBytesAsUTF8(),
               Pupack_private::maxNameBytes);

    // More packages than that: the file as it was, one line for the refused save.
    addPackages (fitting, 500);
    referenceAll();
    const auto before = bytesOf (settings);
    develop (500);
    EXPECT_TRUE (sameBytes (bytesOf (settings), before));
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    for (const juce::String& part : { "\"" + settings.getFullPathName() + "\"", juce::String ("more than 16 MiB"),
                                      juce::String ("the file saved before is kept") })
        EXPECT_TRUE (lines[0].contains (part)) << lines[0];
    EXPECT_EQ (settings.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
        << "a temporary file was left";
}

// A save that fails says why, naming the path, once for each cause however often the program
// saves; whatever was saved before stays as it was.
TEST_F (SettingsFileInputs, ASaveThatFailsSaysWhyOncePerCause)
{
    if (! testsupport::inOwnMountNamespace() && testsupport::canMakeOwnMountNamespace())
    {
        EXPECT_TRUE (testsupport::passesInOwnMountNamespace());
        return;
    }
    const bool canMount = testsupport::inOwnMountNamespace();

    const auto folder = settings.getParentDirectory();
    const auto config = folder.getParentDirectory();
    struct Case
    {
        const char* what;
        bool mounts;
        std::function<bool()> before; // false when the case could not be set up
        juce::File named;             // the path the line names
        const char* reason;
        bool savedBefore; // a file was saved before the failure, and stays
    };
    const auto mounted = [] (const juce::File& at, const char* options)
    {
        at.createDirectory();
        return testsupport::mountTmpfs (at, options);
    };
    const auto saveOnce = []
    {
        Start earlier;
        earlier.save();
        return earlier.lines.isEmpty();
    };
    const Case cases[] = {
        { "a file where the configuration folder belongs", false, [&] { return config.replaceWithText ("a file"); },
          folder, "Not a directory", false },
        { "a read-only home", true, [&] { return mounted (home.folder, "ro"); }, config, "Read-only file system",
          false },
        { "a read-only settings folder", true,
          [&]
          {
              return mounted (folder, "size=1m") && saveOnce()
                     && testsupport::run ({ "mount", "-o", "remount,ro", folder.getFullPathName().toStdString() }) == 0;
          },
          settings, "Read-only file system", true },
        { "a full disk", true,
          [&]
          {
              if (! (mounted (folder, "size=64k") && saveOnce()))
                  return false;
              testsupport::run ({ "dd", "if=/dev/zero",
                                  "of=" + folder.getChildFile ("filler").getFullPathName().toStdString(), "bs=4096" });
              return folder.getBytesFreeOnVolume() == 0;
          },
          settings, "No space left on device", true },
    };

    juce::StringArray notRun;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.mounts && ! canMount)
        {
            notRun.add (c.what);
            continue;
        }
        if (! c.before())
        {
            ADD_FAILURE() << "could not be set up";
            continue;
        }
        const auto before = bytesOf (settings);

        {
            Start start;
            // Texts that do not compress, so that a save needs room.
            juce::Random random (1);
            juce::String noise;
            for (int i = 0; i < 8192; ++i)
                noise << juce::String::toHexString (random.nextInt64());
            start.store.setSection ("UpdateSetup", juce::parseXML ("<UPDATESETUP Noise=\"" + noise + "\"/>"));
            start.save();
            start.save();
            ASSERT_EQ (start.lines.size(), 1) << start.lines.joinIntoString ("\n");
            EXPECT_TRUE (start.lines[0].contains ("\"" + c.named.getFullPathName() + "\"")) << start.lines[0];
            EXPECT_TRUE (start.lines[0].contains (c.reason)) << start.lines[0];
        }

        EXPECT_EQ (settings.existsAsFile(), c.savedBefore);
        if (c.savedBefore)
        {
            EXPECT_TRUE (sameBytes (bytesOf (settings), before));
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
                << "a temporary file was left";
        }

        for (const auto& at : { folder, home.folder })
            testsupport::run ({ "umount", at.getFullPathName().toStdString() });
        config.deleteRecursively();
    }
    if (! notRun.isEmpty())
        GTEST_SKIP() << "without a mount namespace of its own: " << notRun.joinIntoString (", ");
}

// A FIFO would block the start for ever, a device would be read without end: neither is ever
// opened. What stands at the settings path is set aside as it is; what a link leads to stays
// untouched.
TEST_F (SettingsFileInputs, WhatIsNoFileIsSetAsideUnopened)
{
    const auto elsewhere = home.folder.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto fifo = elsewhere.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        juce::File target; // what the link leads to, left alone; File() for no link
    } cases[] = {
        { "a FIFO",
          [] (const juce::File& path) { ASSERT_EQ (::mkfifo (path.getFullPathName().toRawUTF8(), 0600), 0); },
          {} },
        { "a folder", [] (const juce::File& path) { ASSERT_TRUE (path.createDirectory()); }, {} },
        { "a link to a FIFO", [&] (const juce::File& path) { ASSERT_TRUE (fifo.createSymbolicLink (path, true)); },
          fifo },
        { "a link to a device",
          [] (const juce::File& path) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (path, true)); },
          juce::File ("/dev/zero") },
        { "a link to a folder",
          [&] (const juce::File& path) { ASSERT_TRUE (elsewhere.createSymbolicLink (path, true)); }, elsewhere },
        { "a link to itself",
          [] (const juce::File& path)
          { ASSERT_EQ (::symlink ("Parlune.settings", path.getFullPathName().toRawUTF8()), 0); },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.folder.getChildFile (".config").deleteRecursively();
        settings.getParentDirectory().createDirectory();
        c.make (settings);

        Start start;
        const auto backup = settings.getSiblingFile ("Parlune.settings.bak");
        EXPECT_EQ (start.store.getBackupFile(), backup);
        ASSERT_EQ (start.lines.size(), 1);
        EXPECT_TRUE (start.lines[0].contains ("not a regular file")) << start.lines[0];
        if (c.target != juce::File())
        {
            EXPECT_TRUE (isLink (backup));
            EXPECT_EQ (backup.getLinkedTarget(), c.target);
        }

        start.save();
        EXPECT_TRUE (settings.existsAsFile() && ! isLink (settings));
        ASSERT_NE (savedSection (settings, "BootLog"), nullptr);
    }

    EXPECT_TRUE (isFifo (fifo));
    EXPECT_TRUE (elsewhere.isDirectory());
}

// A settings file kept elsewhere through a link: read through it, its target replaced in the
// target's folder at each save, the link itself kept, and the package library beside the link.
TEST_F (SettingsFileInputs, ALinkedSettingsFileStaysALink)
{
    const auto kept = home.folder.getChildFile ("dotfiles/parlune.settings");
    kept.getParentDirectory().createDirectory();
    settings.getParentDirectory().createDirectory();
    ASSERT_TRUE (kept.createSymbolicLink (settings, true));

    {
        Start first;
        first.store.setSection ("OSCSetup", juce::parseXML ("<OSCSETUP PortNumber=\"9000\"/>"));
        first.save();
    }
    EXPECT_TRUE (isLink (settings));
    EXPECT_EQ (settings.getLinkedTarget(), kept);
    EXPECT_TRUE (kept.existsAsFile() && ! isLink (kept));

    {
        Start second;
        ASSERT_NE (second.store.getSection ("OSCSetup"), nullptr);
        EXPECT_EQ (second.store.getSection ("OSCSetup")->getIntAttribute ("PortNumber"), 9000);
        EXPECT_EQ (second.store.getSettingsFolder(), settings.getParentDirectory());
        second.save();
    }
    EXPECT_TRUE (isLink (settings));

    // A damaged target is set aside in its own folder; the link stays and leads to the new file.
    const juce::MemoryBlock garbage ("damaged", 7);
    kept.replaceWithData (garbage.getData(), garbage.getSize());
    {
        Start third;
        EXPECT_EQ (third.store.getBackupFile(), kept.getSiblingFile ("parlune.settings.bak"));
        EXPECT_TRUE (sameBytes (bytesOf (third.store.getBackupFile()), garbage));
        third.save();
    }
    EXPECT_TRUE (isLink (settings));
    EXPECT_NE (savedSection (kept, "BootLog"), nullptr);
}

// Each damaged file gets a backup of its own; an older one is never replaced. When no name is
// left, nothing is saved and the file stays as it is.
TEST_F (SettingsFileInputs, BackupsAreNumberedAndNeverReplaced)
{
    settings.getParentDirectory().createDirectory();
    const auto older = settings.getSiblingFile ("Parlune.settings.bak");
    older.replaceWithText ("an older backup");

    for (int round = 2; round <= 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto damaged = text ("damaged " + std::to_string (round));
        write (damaged);
        Start start;
        EXPECT_EQ (start.store.getBackupFile(), PropertiesFileManager::getBackupName (settings, round));
        EXPECT_TRUE (sameBytes (bytesOf (start.store.getBackupFile()), damaged));
        start.save();
    }
    EXPECT_EQ (older.loadFileAsString(), "an older backup");
    EXPECT_EQ (PropertiesFileManager::getBackupName (settings, 2).getFileName(), "Parlune.settings.2.bak");

    for (int number = 1; number <= 1000; ++number)
        PropertiesFileManager::getBackupName (settings, number).create();
    const auto damaged = text ("damaged, nowhere to keep it");
    write (damaged);
    Start start;
    EXPECT_FALSE (start.store.isSavingEnabled());
    ASSERT_EQ (start.lines.size(), 1);
    EXPECT_TRUE (start.lines[0].contains ("nothing is saved")) << start.lines[0];
    start.save();
    EXPECT_TRUE (sameBytes (bytesOf (settings), damaged));
}

// The first start of this version deletes the built-in packages' old copies; a "BundleData" that
// is a link into the user's own files is never emptied or written to, and the built-in packages
// go to a real folder beside it.
TEST_F (SettingsFileInputs, TheLibraryNeverWritesOrDeletesThroughALink)
{
    const auto own = home.folder.getChildFile ("my voices");
    own.getChildFile ("deeper").createDirectory();
    for (const char* name : { "mine.ppc", "deeper/other.PPC", "notes.txt" })
        own.getChildFile (name).replaceWithText (name);

    const auto library = settings.getParentDirectory();
    library.createDirectory();
    ASSERT_TRUE (own.createSymbolicLink (library.getChildFile ("BundleData"), true));

    // A real folder already beside it with links inside: the links go, never what they lead to.
    const auto alternative = library.getChildFile ("BundleData.1");
    alternative.createDirectory();
    ASSERT_TRUE (own.createSymbolicLink (alternative.getChildFile ("linked"), true));
    ASSERT_TRUE (own.getChildFile ("mine.ppc").createSymbolicLink (alternative.getChildFile ("linked.ppc"), true));
    alternative.getChildFile ("old.ppc").replaceWithText ("an old copy");

    testsupport::BundledPackages bundled;
    testsupport::PackageFixture quill;
    quill.target = "Quill";
    quill.narrator = "Soft";
    bundled.add ("quill_soft.ppc", quill);
    {
        testsupport::Launch run (RunMode::normal, &bundled);
        run.store.prepareMigrations();
        run.store.runMigrations();
        EXPECT_FALSE (alternative.getChildFile ("old.ppc").exists());
        EXPECT_FALSE (alternative.getChildFile ("linked.ppc").exists());

        auto& started = run.start();
        ASSERT_EQ (started.getNumPupackInfos(), 1);
        EXPECT_EQ (juce::File (started.getPupackInfo (0)->filePath), alternative.getChildFile ("quill_soft.ppc"));
    }

    EXPECT_TRUE (isLink (library.getChildFile ("BundleData")));
    EXPECT_EQ (library.getChildFile ("BundleData").getLinkedTarget(), own);
    juce::StringArray names;
    for (const auto& file : own.findChildFiles (juce::File::findFiles, true))
        names.add (file.getRelativePathFrom (own));
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "deeper/other.PPC|mine.ppc|notes.txt");
    EXPECT_EQ (own.getChildFile ("mine.ppc").loadFileAsString(), "mine.ppc");
}
