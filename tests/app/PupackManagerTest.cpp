/*
 * Checks the package library against real files under a fresh home per test. It covers built-in
 * packages written to BundleData at start, installs of dropped files, refusals with one alert,
 * uninstalls, the path list kept in the settings, and package images. Launch sets up one run in a
 * given mode, optionally with a given set of built-in packages, and start() returns the library.
 * Its alerts record what would be shown, and saveCopy lets a test change how copies are written.
 * In the normal mode installs are copied into AppendData, while the client and develop modes refer
 * to the dropped file where it lies.
 */
#include "tests/support/PupackTestSupport.h"
#include "tests/support/VoicePackages.h"

#include "package/PupackKey.h"

#include <sys/stat.h>

using namespace testsupport;
using ambrel::PupackManager;

namespace
{
// The three run modes that each per-mode test loops over, every one in a fresh home.
const RunMode allModes[] { RunMode::normal, RunMode::client, RunMode::develop };

// Eighteen small packages in place of the embedded ones: nine targets, two narrators each,
// embedded in an order unlike their names.
const BundledPackages& eighteenBuiltIns()
{
    // Built once on first use as a function-local static. Names are the lower-cased target, then
    // _lo or _hi, then .ppc, so Brindle with Narrator hi gives brindle_hi.ppc. The targets are
    // listed out of alphabetical order, so embedding order differs from file-name order.
    static const BundledPackages set = []
    {
        BundledPackages packages;
        const char* targets[] {
            "Tolvar", "Brindle", "Quill", "Marrow", "Sennet", "Kestrel", "Nettle", "Lumi", "Pipwick"
        };

        for (auto* target : targets)
            for (auto* code : { "lo", "hi" })
                packages.add (juce::String (target).toLowerCase() + "_" + code + ".ppc",
                              { target, juce::String ("Narrator ") + code, 1.0 });
        return packages;
    }();
    return set;
}

// Identifiers in the library's list order, so tests can compare the order itself.
juce::StringArray listedIdentifiers (const PupackManager& library)
{
    juce::StringArray identifiers;

    for (int i = 0; i < library.getNumPupackInfos(); ++i)
        identifiers.add (library.getPupackInfo (i)->identifier);

    return identifiers;
}

// A format-3 package with identity models at 16000 Hz scrambled with the seed, and a GV scale.
juce::File writeModelPackage (const juce::File& file, std::uint32_t seed, double gvScale = 1.0)
{
    // The GV data is 48 doubles, 24 copies of gvScale then 24 zeros, stored under 16000.gvpf. It
    // is added before scrambling, so it is scrambled with the same seed. A seed other than this
    // build's, or a huge gvScale, yields a package that opens but cannot build its engine.
    auto entries = identityEntries (R"({"formatVersion": 3, "target": "Model", "narrator": "Test"})", { 16000 });
    std::vector<double> gv (24, gvScale);
    gv.insert (gv.end(), 24, 0.0);
    entries["16000.gvpf"] = doubles (gv);
    entries = scrambledEntries (entries, seed);
    const auto bytes = makeArchive (ArchiveEntries (entries.begin(), entries.end()));
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
}

// In every mode the first start writes all eighteen built-ins, with brindle_hi.ppc as the first
// file name, and lists each one as bundled. An index past the end and an unknown identifier both
// give null.
TEST (PupackManager, FirstStartWritesTheBuiltInPackagesInEveryMode)
{
    for (auto mode : allModes)
    {
        SCOPED_TRACE (modeName (mode));
        ScopedHome home;
        juce::StringArray expectedFiles;

        {
            Launch run (mode, &eighteenBuiltIns());
            auto& library = run.start();

            expectedFiles = fileNamesIn (run.bundleData());
            ASSERT_EQ (expectedFiles.size(), 18);
            EXPECT_EQ (expectedFiles[0], "brindle_hi.ppc");
            ASSERT_EQ (library.getNumPupackInfos(), 18);

            // Listed in the order of their files, which is identity order here.
            auto identifiers = listedIdentifiers (library);
            // sort(false) sorts case-sensitively; equality with the unsorted copy shows the list
            // was already in that order.
            auto sorted = identifiers;
            sorted.sort (false);
            EXPECT_EQ (identifiers, sorted);
            EXPECT_EQ (identifiers[0], "brindlenarratorhi");

            for (int i = 0; i < library.getNumPupackInfos(); ++i)
                EXPECT_EQ (library.getPupackInfo (i)->installType, pupackBundled);

            EXPECT_EQ (library.getPupackInfo (18), nullptr);
            EXPECT_EQ (library.findPupackInfo ("nobody"), nullptr);
        }

        // A built-in package deleted from the folder (as the settings migration does) comes
        // back; the copies already there are not written again.
        const auto bundleData = home.folder.getChildFile (".config/Parlune/BundleData");
        // Deleting one copy and back-dating another shows what the next start writes: quill_lo.ppc
        // returns, while brindle_hi.ppc keeps its 2020 time. Month 0 is January in juce::Time.
        ASSERT_TRUE (bundleData.getChildFile ("quill_lo.ppc").deleteFile());
        const auto untouched = bundleData.getChildFile ("brindle_hi.ppc");
        ASSERT_TRUE (untouched.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0)));

        Launch again (mode, &eighteenBuiltIns());
        EXPECT_EQ (again.start().getNumPupackInfos(), 18);
        EXPECT_EQ (fileNamesIn (again.bundleData()), expectedFiles);
        EXPECT_EQ (untouched.getLastModificationTime().getYear(), 2020);
    }
}

// The library is built directly from the embedded resources, not from a given set. The count of
// written files and of records must therefore match whatever names getBundledPupackNames reports.
TEST (PupackManager, WritesOutWhateverPackagesAreEmbedded)
{
    ScopedHome home;
    Launch run (RunMode::normal);
    ambrel::PupackManager::Environment environment;
    environment.store = &run.store;
    environment.alerts = &run.alerts;
    environment.resources = embeddedResources();
    PupackManager library (&run.file, &run.output, environment);

    const auto names = library.getBundledPupackNames();
    EXPECT_EQ (fileNamesIn (run.bundleData()).size(), names.size());
    EXPECT_EQ (library.getNumPupackInfos(), names.size());

    for (const auto& name : names)
        EXPECT_TRUE (run.bundleData().getChildFile (name).existsAsFile()) << name;

    auto identifiers = listedIdentifiers (library);
    auto sorted = identifiers;
    sorted.sort (false);
    EXPECT_EQ (identifiers, sorted);
}

// A built-in with a higher version than the copy left by the earlier run replaces that copy under
// the same name, leaving one record at version 2.
TEST (PupackManager, NewerBuiltInPackageReplacesTheCopyOnDisk)
{
    ScopedHome home;
    BundledPackages first, second;
    first.add ("quill_lo.ppc", { "Quill", "Low", 1.0 });
    second.add ("quill_lo.ppc", { "Quill", "Low", 2.0 });

    {
        Launch run (RunMode::normal, &first);
        run.start();
    }

    Launch run (RunMode::normal, &second);
    auto& library = run.start();
    ASSERT_EQ (library.getNumPupackInfos(), 1);
    EXPECT_EQ (library.getPupackInfo (0)->version, 2.0);
    EXPECT_EQ (fileNamesIn (run.bundleData()), juce::StringArray ("quill_lo.ppc"));
}

// A second install of the same identity is decided by version: an equal one is refused without an
// alert, and a higher one replaces the record, so only one is listed. In normal mode the file is
// copied into AppendData under its own name as pupackAppended; in the other modes the record
// points at the dropped file as pupackReferenced. The dropped files stay in every mode.
TEST (PupackManager, InstallsNewSameAndNewerVersionsPerMode)
{
    for (auto mode : allModes)
    {
        SCOPED_TRACE (modeName (mode));
        ScopedHome home;
        const auto drops = home.folder.getChildFile ("drops");
        const auto v1 = makePackage (drops.getChildFile ("v1/voice.ppc"), { "Marrow", "Deep", 1.0 });
        const auto same = makePackage (drops.getChildFile ("same/voice.ppc"), { "Marrow", "Deep", 1.0 });
        const auto v2 = makePackage (drops.getChildFile ("v2/voice.ppc"), { "Marrow", "Deep", 2.0 });

        Launch run (mode);
        auto& library = run.start();
        const bool normal = mode == RunMode::normal;

        ASSERT_TRUE (library.install (v1.getFullPathName()));
        ASSERT_EQ (library.getNumPupackInfos(), 1);
        const auto* record = library.getPupackInfo (0);
        EXPECT_EQ (record->identifier, "marrowdeep");
        EXPECT_EQ (record->installType, normal ? pupackAppended : pupackReferenced);
        EXPECT_EQ (record->filePath,
                   normal ? run.appendData().getChildFile ("voice.ppc").getFullPathName() : v1.getFullPathName());
        EXPECT_TRUE (v1.existsAsFile());

        // The same version again is refused without a word.
        EXPECT_FALSE (library.install (same.getFullPathName()));
        EXPECT_EQ (library.getNumPupackInfos(), 1);
        EXPECT_TRUE (run.alerts.titles.isEmpty());

        ASSERT_TRUE (library.install (v2.getFullPathName()));
        ASSERT_EQ (library.getNumPupackInfos(), 1);
        record = library.getPupackInfo (0);
        EXPECT_EQ (record->version, 2.0);

        if (normal)
        {
            // The copy of version 1 was replaced in place; the dropped files are untouched.
            EXPECT_EQ (fileNamesIn (run.appendData()), juce::StringArray ("voice.ppc"));
            // Opening the copied file again shows the file itself is version 2, not just the
            // record.
            EXPECT_EQ (Pupack (record->filePath.toStdString()).getPrivate()->getVersion(), 2.0);
        }
        else
        {
            EXPECT_EQ (record->filePath, v2.getFullPathName());
            EXPECT_EQ (fileNamesIn (run.appendData()).size(), 0);
        }

        EXPECT_TRUE (v1.existsAsFile());
        EXPECT_TRUE (v2.existsAsFile());
        EXPECT_TRUE (run.alerts.titles.isEmpty());
    }
}

// Each refused file must give false and exactly one alert, with the same title and a message
// naming its path. The alerts are cleared before each file, so the count is per file. Afterwards
// nothing is listed and AppendData is empty.
TEST (PupackManager, UnusableFileShowsAnAlertAndCopiesNothing)
{
    for (auto mode : allModes)
    {
        SCOPED_TRACE (modeName (mode));
        ScopedHome home;
        const auto broken = home.folder.getChildFile ("broken.ppc");
        broken.replaceWithText ("this is not a package");
        // Opens, but without an identity it could never be listed or chosen.
        const auto nameless = makePackage (home.folder.getChildFile ("nameless.ppc"), { "", "", 1.0 });
        // Whole, but with a name longer than a package may bring.
        const auto overlong = makePackage (home.folder.getChildFile ("overlong.ppc"),
                                           { juce::String::repeatedString ("x", 2000), "Narrator", 1.0 });
        // Neither opened nor waited for.
        const auto fifo = home.folder.getChildFile ("fifo.ppc");
        // mkfifo returns 0 on success; the pipe has no writer, so opening it for reading would
        // wait.
        ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        // Open and identified, but their engines cannot be built: models scrambled with another
        // package key seed, and a GV post-filter no voice has.
        const auto wrongKey = writeModelPackage (home.folder.getChildFile ("wrong-key.ppc"), pupackFileKeySeed() ^ 1u);
        const auto absurd = writeModelPackage (home.folder.getChildFile ("absurd.ppc"), pupackFileKeySeed(), 1e10);

        Launch run (mode);
        auto& library = run.start();

        for (const auto& file :
             { broken, nameless, overlong, home.folder.getChildFile ("missing.ppc"), fifo, wrongKey, absurd })
        {
            run.alerts.titles.clear();
            run.alerts.messages.clear();

            EXPECT_FALSE (library.install (file.getFullPathName())) << file.getFileName();
            ASSERT_EQ (run.alerts.titles.size(), 1);
            EXPECT_EQ (run.alerts.titles[0], TRANS ("Pupack_Msg_CanNotInstall"));
            EXPECT_EQ (run.alerts.messages[0], TRANS ("Pupack_Msg_FileHasError") + "\n" + file.getFullPathName());
        }

        EXPECT_EQ (library.getNumPupackInfos(), 0);
        EXPECT_EQ (fileNamesIn (run.appendData()).size(), 0);

        // The same models scrambled with this build's seed install.
        const auto good = writeModelPackage (home.folder.getChildFile ("good.ppc"), pupackFileKeySeed());
        run.alerts.titles.clear();
        EXPECT_TRUE (library.install (good.getFullPathName()));
        EXPECT_TRUE (run.alerts.titles.isEmpty());
        EXPECT_EQ (library.getNumPupackInfos(), 1);
    }
}

// Writing into AppendData fails because a plain file holds its name. The install answers false
// with one alert, and the bundled version 1 stays listed with its file in BundleData.
TEST (PupackManager, FailedCopyAnswersFalseAndKeepsTheOlderVersion)
{
    ScopedHome home;
    BundledPackages bundled;
    bundled.add ("marrow_deep.ppc", { "Marrow", "Deep", 1.0 });
    const auto newer = makePackage (home.folder.getChildFile ("drops/voice.ppc"), { "Marrow", "Deep", 2.0 });

    // A plain file where the folder should be: nothing can be written into it.
    const auto settingsFolder = home.folder.getChildFile (".config/Parlune");
    settingsFolder.createDirectory();
    settingsFolder.getChildFile ("AppendData").replaceWithText ("in the way");

    Launch run (RunMode::normal, &bundled);
    auto& library = run.start();
    ASSERT_EQ (library.getNumPupackInfos(), 1);

    EXPECT_FALSE (library.install (newer.getFullPathName()));
    ASSERT_EQ (run.alerts.titles.size(), 1);
    EXPECT_EQ (run.alerts.titles[0], TRANS ("Pupack_Msg_CanNotInstall"));

    ASSERT_EQ (library.getNumPupackInfos(), 1);
    EXPECT_EQ (library.getPupackInfo (0)->version, 1.0);
    EXPECT_TRUE (run.bundleData().getChildFile ("marrow_deep.ppc").existsAsFile());
    EXPECT_TRUE (newer.existsAsFile());
}

// saveCopy reports success while writing text instead, so only reading the copy back can show the
// failure. Under both dropped names, even the one matching the installed copy, the version 1 file
// ends byte for byte as before and stays listed.
TEST (PupackManager, NewerCopyThatDoesNotReadBackKeepsTheOlderVersion)
{
    // The newer package dropped under the installed copy's name, and under another name.
    for (const char* droppedName : { "voice.ppc", "voice-v2.ppc" })
    {
        SCOPED_TRACE (droppedName);
        ScopedHome home;
        const auto drops = home.folder.getChildFile ("drops");
        const auto v1 = makePackage (drops.getChildFile ("voice.ppc"), { "Marrow", "Deep", 1.0 });
        const auto v2 = makePackage (drops.getChildFile ("v2").getChildFile (droppedName), { "Marrow", "Deep", 2.0 });

        Launch run (RunMode::normal);
        bool diskLosesCopies = false;
        // Until the flag flips, copies are written by the package's own saveCopyAs, so version 1
        // installs normally.
        run.saveCopy = [&diskLosesCopies] (Pupack& package, const juce::File& path)
        {
            if (! diskLosesCopies)
                return package.getPrivate()->saveCopyAs (path.getFullPathName().toRawUTF8());

            // The write reports success, but what lands on the disk is not the package.
            path.replaceWithText ("lost on the way");
            return int (pupackOk);
        };
        auto& library = run.start();
        ASSERT_TRUE (library.install (v1.getFullPathName()));
        const auto installed = run.appendData().getChildFile ("voice.ppc");
        const auto before = contentOf (installed);

        diskLosesCopies = true;
        EXPECT_FALSE (library.install (v2.getFullPathName()));
        ASSERT_EQ (run.alerts.titles.size(), 1);
        EXPECT_EQ (run.alerts.titles[0], TRANS ("Pupack_Msg_CanNotInstall"));

        // Version 1 is still listed, and its file is still there, untouched.
        ASSERT_EQ (library.getNumPupackInfos(), 1);
        EXPECT_EQ (library.getPupackInfo (0)->version, 1.0);
        EXPECT_EQ (library.getPupackInfo (0)->filePath, installed.getFullPathName());
        ASSERT_TRUE (installed.existsAsFile());
        EXPECT_TRUE (contentOf (installed) == before);
        EXPECT_EQ (fileNamesIn (run.appendData()), juce::StringArray ("voice.ppc"));
    }
}

// Installs keep every dropped file unchanged and give each one a copy in AppendData. Backslashes
// stay part of a name, an upper-case extension is accepted, and the two files named voice.ppc land
// as voice.ppc and voice(2).ppc rather than one overwriting the other.
TEST (PupackManager, LinuxPathsKeepTheDroppedFileAndEveryInstalledCopy)
{
    ScopedHome home;
    const auto drops = home.folder.getChildFile ("drops");

    // A backslash is an ordinary character of a file or folder name here.
    const auto inBackslashFolder = makePackage (drops.getChildFile ("a\\b").getChildFile ("slash.ppc"),
                                                { "Nettle", "One", 1.0 });
    const auto backslashName = makePackage (drops.getChildFile ("c\\d.ppc"), { "Nettle", "Two", 1.0 });
    const auto upperCase = makePackage (drops.getChildFile ("LOUD.PPC"), { "Sennet", "Loud", 1.0 });
    const auto sameNameFirst = makePackage (drops.getChildFile ("x/voice.ppc"), { "Lumi", "First", 1.0 });
    const auto sameNameSecond = makePackage (drops.getChildFile ("y/voice.ppc"), { "Pipwick", "Second", 1.0 });
    const juce::File dropped[] { inBackslashFolder, backslashName, upperCase, sameNameFirst, sameNameSecond };

    std::vector<juce::MemoryBlock> before;
    for (const auto& f : dropped)
        before.push_back (contentOf (f));

    juce::StringArray identifiers;

    {
        Launch run (RunMode::normal);
        auto& library = run.start();

        for (const auto& f : dropped)
            EXPECT_TRUE (library.install (f.getFullPathName())) << f.getFullPathName();

        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ (contentOf (dropped[i]), before[i]) << dropped[i].getFullPathName();

        EXPECT_EQ (library.getNumPupackInfos(), 5);
        EXPECT_EQ (fileNamesIn (run.appendData()),
                   juce::StringArray ({ "LOUD.PPC", "c\\d.ppc", "slash.ppc", "voice(2).ppc", "voice.ppc" }));

        for (int i = 0; i < library.getNumPupackInfos(); ++i)
        {
            EXPECT_TRUE (juce::File (library.getPupackInfo (i)->filePath).isAChildOf (run.appendData()));
            identifiers.add (library.getPupackInfo (i)->identifier);
        }

        EXPECT_TRUE (run.alerts.titles.isEmpty());
    }

    // Everything installed is still there after a restart, the upper-case file included.
    Launch run (RunMode::normal);
    auto restarted = listedIdentifiers (run.start());
    // Both lists are sorted before comparing, so only the set of identifiers must match, not their
    // order.
    identifiers.sort (false);
    restarted.sort (false);
    EXPECT_EQ (restarted, identifiers);
}

// A file already inside AppendData is recorded at its own path; no second copy is made and its
// bytes are left alone.
TEST (PupackManager, FileAlreadyInAppendDataIsUsedAsIs)
{
    ScopedHome home;
    Launch run (RunMode::normal);
    auto& library = run.start();

    const auto placed = makePackage (run.appendData().getChildFile ("placed.ppc"), { "Kestrel", "Here", 1.0 });
    const auto content = contentOf (placed);

    ASSERT_TRUE (library.install (placed.getFullPathName()));
    ASSERT_EQ (library.getNumPupackInfos(), 1);
    EXPECT_EQ (library.getPupackInfo (0)->filePath, placed.getFullPathName());
    EXPECT_EQ (fileNamesIn (run.appendData()), juce::StringArray ("placed.ppc"));
    EXPECT_EQ (contentOf (placed), content);
}

// Uninstall depends on install type. A bundled package is refused with one alert and kept, an
// appended copy loses its record and its file, and a referenced one only leaves the list.
TEST (PupackManager, UninstallPerInstallType)
{
    ScopedHome home;
    BundledPackages bundled;
    bundled.add ("brindle_lo.ppc", { "Brindle", "Low", 1.0 });
    const auto dropped = makePackage (home.folder.getChildFile ("drops/voice.ppc"), { "Quill", "Soft", 1.0 });

    {
        Launch run (RunMode::normal, &bundled);
        auto& library = run.start();
        ASSERT_TRUE (library.install (dropped.getFullPathName()));

        // A built-in package stays, with an alert.
        library.uninstall (library.findPupackInfo ("brindlelow"));
        ASSERT_EQ (run.alerts.titles.size(), 1);
        EXPECT_EQ (run.alerts.titles[0], TRANS ("Pupack_Msg_CanNotUninstall"));
        EXPECT_TRUE (run.alerts.messages[0].startsWith (TRANS ("Pupack_Msg_ItIsBundled") + "\n"));
        EXPECT_TRUE (run.bundleData().getChildFile ("brindle_lo.ppc").existsAsFile());
        EXPECT_EQ (library.getNumPupackInfos(), 2);

        // An installed copy goes, file and record; the dropped original stays.
        library.uninstall (library.findPupackInfo ("quillsoft"));
        EXPECT_EQ (library.findPupackInfo ("quillsoft"), nullptr);
        EXPECT_EQ (fileNamesIn (run.appendData()).size(), 0);
        EXPECT_TRUE (dropped.existsAsFile());

        // Null is ignored: the bundled package remains as the one record.
        library.uninstall (nullptr);
        EXPECT_EQ (library.getNumPupackInfos(), 1);
    }

    // A referenced package leaves the list but keeps its file.
    Launch run (RunMode::client, &bundled);
    auto& library = run.start();
    ASSERT_TRUE (library.install (dropped.getFullPathName()));
    library.uninstall (library.findPupackInfo ("quillsoft"));
    EXPECT_EQ (library.findPupackInfo ("quillsoft"), nullptr);
    EXPECT_TRUE (dropped.existsAsFile());
    EXPECT_EQ (run.alerts.titles.size(), 0);
}

// getPupackInfo gives a writable record, so the test points its path outside AppendData and
// BundleData; uninstall then leaves the file and keeps the record.
TEST (PupackManager, UninstallNeverDeletesOutsideTheLibraryFolders)
{
    ScopedHome home;
    const auto outside = makePackage (home.folder.getChildFile ("elsewhere/voice.ppc"), { "Lumi", "Kept", 1.0 });

    Launch run (RunMode::normal);
    auto& library = run.start();
    ASSERT_TRUE (library.install (outside.getFullPathName()));

    // A record that points out of the library (as a path from the settings could) deletes nothing.
    auto* record = library.getPupackInfo (0);
    record->filePath = outside.getFullPathName();
    library.uninstall (record);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (library.getNumPupackInfos(), 1);
}

// In the normal mode the PupackPathList section is left exactly as loaded, since installs are
// found in AppendData. In the other modes saveProperties rewrites it from the library, with one
// PUPACK element per package, lower-cased identifiers and a Title of target and narrator joined by
// " / ". The /nowhere.ppc entry is not kept there.
TEST (PupackManager, PathListPerModeAndAcrossRestarts)
{
    for (auto mode : allModes)
    {
        SCOPED_TRACE (modeName (mode));
        ScopedHome home;
        const auto kept = makePackage (home.folder.getChildFile ("drops/kept.ppc"), { "Tolvar", "Kept", 1.0 });
        const auto moved = makePackage (home.folder.getChildFile ("drops/moved.ppc"), { "Tolvar", "Moved", 1.0 });
        const bool normal = mode == RunMode::normal;

        {
            Launch run (mode);
            // What another run mode left behind stays untouched in the normal mode.
            run.store.setSection ("PupackPathList",
                                  juce::parseXML ("<PUPACKSETUP><PUPACK FilePath=\"/nowhere.ppc\"/></PUPACKSETUP>"));
            auto& library = run.start();
            ASSERT_TRUE (library.install (kept.getFullPathName()));
            ASSERT_TRUE (library.install (moved.getFullPathName()));
            library.saveProperties();

            auto* section = run.store.getSection ("PupackPathList");
            ASSERT_NE (section, nullptr);

            if (normal)
            {
                EXPECT_EQ (section->getNumChildElements(), 1);
                EXPECT_EQ (section->getChildElement (0)->getStringAttribute ("FilePath"), "/nowhere.ppc");
            }
            else
            {
                ASSERT_EQ (section->getNumChildElements(), 2);
                auto* first = section->getChildElement (0);
                EXPECT_EQ (first->getTagName(), "PUPACK");
                EXPECT_EQ (first->getStringAttribute ("Identifier"), "tolvarkept");
                EXPECT_EQ (first->getStringAttribute ("TargetIdentifier"), "tolvar");
                EXPECT_EQ (first->getStringAttribute ("NarratorIdentifier"), "kept");
                EXPECT_EQ (first->getStringAttribute ("Title"), "Tolvar / Kept");
                EXPECT_EQ (first->getStringAttribute ("Target"), "Tolvar");
                EXPECT_EQ (first->getStringAttribute ("Narrator"), "Kept");
                EXPECT_EQ (first->getStringAttribute ("FilePath"), kept.getFullPathName());
            }
        }

        // With one original moved away, normal mode still lists both from its copies. The other
        // modes list only the file still found and save a one-entry list.
        ASSERT_TRUE (moved.moveFileTo (home.folder.getChildFile ("gone.ppc")));

        Launch run (mode);
        auto& library = run.start();

        if (normal)
        {
            // The installed copies are found in AppendData, whatever happened to the originals.
            EXPECT_EQ (listedIdentifiers (library), juce::StringArray ({ "tolvarkept", "tolvarmoved" }));
        }
        else
        {
            EXPECT_EQ (listedIdentifiers (library), juce::StringArray ("tolvarkept"));
            library.saveProperties();
            EXPECT_EQ (run.store.getSection ("PupackPathList")->getNumChildElements(), 1);
        }
    }
}

// A package made with images gives one whose width depends on the requested box, and a package
// without images gives an invalid image. A null package asks for the placeholder, which is checked
// only when the embedded resources hold it.
TEST (PupackManager, ImagesComeFromThePackageOrThePlaceholder)
{
    ScopedHome home;
    const auto file = makePackage (home.folder.getChildFile ("pictured.ppc"), { "Lumi", "Pictured", 1.0, true });
    const auto plain = makePackage (home.folder.getChildFile ("plain.ppc"), { "Lumi", "Plain", 1.0 });

    Launch run (RunMode::normal);
    auto& library = run.start();

    // The entry nearest to the larger side: 256 for a 300 x 200 box.
    Pupack pictured (file.getFullPathName().toStdString());
    const auto image = library.getPupackImage (&pictured, 300, 200);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 4);
    // For 200 x 500 the larger side is 500, so a different entry, 8 pixels wide, is chosen.
    EXPECT_EQ (library.getPupackImage (&pictured, 200, 500).getWidth(), 8);

    Pupack withoutImages (plain.getFullPathName().toStdString());
    EXPECT_FALSE (library.getPupackImage (&withoutImages, 300, 300).isValid());

    int size = 0;
    if (embeddedResources().getNamedResource ("symbol_image_placeholder_png", size) != nullptr)
    {
        EXPECT_TRUE (library.getPupackImage (nullptr, 100, 100).isValid());
    }
}
