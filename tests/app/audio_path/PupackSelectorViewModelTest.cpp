/*
 * Tests the package selection's view model against a run whose library holds packages built for
 * each test in a temporary HOME. A Session starts the run and installs the files, and rebuildItems
 * then lists them and resolves the stored slots. The tests read back several results: the item
 * order, the per-mode sections in the store, the listener counts, and the run's output calls. Each
 * selection change is recorded as a "pupack", "offset", "gv" and sometimes "bypass off" entry. A
 * run started later in the same HOME with install set to false reads what the earlier run wrote.
 */
#include "tests/support/PupackTestSupport.h"

#include <fstream>
#include <string>

using namespace testsupport;
using ambrel::PupackSelectorViewModel;

namespace
{
// The three run modes. Going by sectionName, normal keeps its own store sections while client and
// develop share the "ForDevelop" ones.
const RunMode allModes[] { RunMode::normal, RunMode::client, RunMode::develop };

// Three targets, five packages, installed in an order unlike their names.
const PackageFixture fivePackages[] {
    { "Quill", "Soft" }, { "Brindle", "Low" }, { "Quill", "Bright" }, { "Marrow", "Deep" }, { "Brindle", "High" },
};

class CountingListener : public PupackSelectorViewModel::Listener
{
public:
    void pupackSelectorChanged() override { ++calls; }
    int calls = 0;
};

// Leaves the list while it is being told, as a closing page does.
class LeavingListener : public PupackSelectorViewModel::Listener
{
public:
    // Holds the model so the listener can remove itself from inside the callback.
    explicit LeavingListener (PupackSelectorViewModel& m)
        : model (m)
    {
    }
    // Counts the call, then leaves the list while the model is still notifying.
    void pupackSelectorChanged() override
    {
        ++calls;
        model.removeListener (this);
    }
    PupackSelectorViewModel& model;
    int calls = 0;
};

// Packs the five packages into a folder of their own, once per HOME.
std::vector<juce::File> packFive (const juce::File& home)
{
    std::vector<juce::File> files;
    int n = 0;

    for (const auto& fixture : fivePackages)
        files.push_back (makePackage (home.getChildFile ("drops/p" + juce::String (n++) + ".ppc"), fixture));

    return files;
}

// A run whose library holds the five packages, installed before the selection is built.
struct Session
{
    // start() must come before install, since it returns the library. With install false, the run
    // relies on what an earlier run in the same HOME installed. Install failures are reported but
    // do not stop the test.
    Session (RunMode mode, const std::vector<juce::File>& files, bool install)
        : run (mode)
    {
        auto& library = run.start();

        if (install)
        {
            for (const auto& f : files)
            {
                EXPECT_TRUE (library.install (f.getFullPathName()));
            }
        }
    }

    PupackSelectorViewModel& selector() { return run.selector(); }

    // Reads the item list by order index from 0 up to getNumItems() − 1.
    juce::StringArray identifiersInOrder()
    {
        juce::StringArray ids;
        for (int i = 0; i < selector().getNumItems(); ++i)
            ids.add (selector().findItemByOrder (i).identifier);
        return ids;
    }

    Launch run;
};

// Maps a mode to its store section: client and develop both map to the develop names.
juce::String sectionName (RunMode mode, bool slots)
{
    if (mode == RunMode::normal)
        return slots ? "PupackSelectorSlotForNormal" : "PupackMetaDataForNormal";
    return slots ? "PupackSelectorSlotForDevelop" : "PupackMetaDataForDevelop";
}
}

// With no stored sections, items are sorted by target and then by narrator, and no slot is filled.
// The single rebuild notifies the listener exactly once.
TEST (PupackSelectorViewModel, FirstStartListsByTargetThenNarratorAndSelectsNothing)
{
    for (auto mode : allModes)
    {
        SCOPED_TRACE (modeName (mode));
        ScopedHome home;
        const auto files = packFive (home.folder);
        Session session (mode, files, true);
        auto& selector = session.selector();
        CountingListener listener;
        selector.addListener (&listener);
        selector.rebuildItems();

        EXPECT_EQ (session.identifiersInOrder(),
                   juce::StringArray ({ "brindlehigh", "brindlelow", "marrowdeep", "quillbright", "quillsoft" }));
        EXPECT_EQ (selector.getTargetIdentifiers(), juce::StringArray ({ "Brindle", "Marrow", "Quill" }));
        EXPECT_EQ (selector.getNarratorIdentifiers ("Quill"), juce::StringArray ({ "quillbright", "quillsoft" }));
        EXPECT_EQ (selector.getNarratorNames ("Quill"), juce::StringArray ({ "Bright", "Soft" }));
        EXPECT_TRUE (selector.getNarratorIdentifiers ("Nobody").isEmpty());

        EXPECT_EQ (selector.findItem ("marrowdeep").displayName, "Marrow - Deep");
        EXPECT_EQ (selector.findItem ("marrowdeep").coefficientGV, 1.0f);
        // An unknown identifier returns an empty item with order −1. An out-of-range order returns
        // that same object, as the address comparison shows.
        const auto& missing = selector.findItem ("gone");
        EXPECT_TRUE (missing.identifier.isEmpty());
        EXPECT_EQ (missing.order, -1);
        EXPECT_EQ (&selector.findItemByOrder (99), &missing);

        EXPECT_TRUE (selector.getSlotIdentifier (0).isEmpty());
        EXPECT_TRUE (selector.getSlotIdentifier (1).isEmpty());
        EXPECT_EQ (selector.getSelectedSlot(), 0);
        EXPECT_EQ (selector.getCurrentPupack(), nullptr);
        // With nothing selected, nothing is sent to the output.
        EXPECT_TRUE (session.run.output.calls.isEmpty());
        EXPECT_EQ (listener.calls, 1);

        // The rebuild writes metadata for all five packages. Here the target is stored in lower
        // case ("brindle"), while getTargetIdentifiers returns "Brindle".
        auto* metadata = session.run.store.getSection (sectionName (mode, false));
        ASSERT_NE (metadata, nullptr);
        ASSERT_EQ (metadata->getNumChildElements(), 5);
        auto* first = metadata->getChildElement (0);
        EXPECT_EQ (first->getStringAttribute ("Identifier"), "brindlehigh");
        EXPECT_EQ (first->getStringAttribute ("TargetIdentifier"), "brindle");
        EXPECT_EQ (first->getIntAttribute ("Order"), 0);
        EXPECT_EQ (first->getDoubleAttribute ("CoefficientGV"), 1.0);
        ASSERT_NE (session.run.store.getSection (sectionName (mode, true)), nullptr);

        // The other mode's sections are not touched.
        const auto other = mode == RunMode::normal ? RunMode::develop : RunMode::normal;
        EXPECT_EQ (session.run.store.getSection (sectionName (other, false)), nullptr);
        selector.removeListener (&listener);
    }
}

TEST (PupackSelectorViewModel, StaleSettingsResolveToEmptyAndAreWrittenBack)
{
    ScopedHome home;
    const auto files = packFive (home.folder);
    Session session (RunMode::normal, files, true);
    auto& store = session.run.store;

    // Slot A names a package that is gone; the metadata lists one between two installed ones.
    store.setSection (
        "PupackSelectorSlotForNormal",
        juce::parseXML (
            "<PUPACKSELECTORSLOT><SELECTED_SLOT SelectedSlot=\"0\"/>"
            "<SLOT_A Identifier=\"removedone\" FilePath=\"/old/removed.ppc\"/><SLOT_B Identifier=\"marrowdeep\" FilePath=\"\"/>"
            "</PUPACKSELECTORSLOT>"));
    // Three metadata entries: two installed packages with a removed one between them. quillsoft
    // also stores an offset, a coefficient and a skip version.
    store.setSection (
        "PupackMetaDataForNormal",
        juce::parseXML (
            "<PUPACKMETADATA>"
            "<PUPACK Identifier=\"quillsoft\" Order=\"0\" OffsetDecibel=\"-3.5\" CoefficientGV=\"5.0e-1\" SkipVersion=\"7\"/>"
            "<PUPACK Identifier=\"removedone\" Order=\"1\"/>"
            "<PUPACK Identifier=\"brindlelow\" Order=\"2\"/>"
            "</PUPACKMETADATA>"));

    auto& selector = session.selector();
    selector.rebuildItems();

    // The mentioned ones first, in their stored order; the others after them, by name.
    EXPECT_EQ (session.identifiersInOrder(),
               juce::StringArray ({ "quillsoft", "brindlelow", "brindlehigh", "marrowdeep", "quillbright" }));
    // Targets follow the order in which they first appear among the items: quillsoft brings Quill,
    // brindlelow brings Brindle, and marrowdeep brings Marrow.
    EXPECT_EQ (selector.getTargetIdentifiers(), juce::StringArray ({ "Quill", "Brindle", "Marrow" }));
    EXPECT_EQ (selector.getOffsetDecibel ("quillsoft"), -3.5f);
    // The stored "5.0e-1" is read as 0.5.
    EXPECT_EQ (selector.getCoefficientGV ("quillsoft"), 0.5f);
    EXPECT_EQ (selector.findItem ("quillsoft").skipVersion, 7);

    EXPECT_TRUE (selector.getSlotIdentifier (0).isEmpty());
    EXPECT_EQ (selector.getSlotIdentifier (1), "marrowdeep");
    // Slot A is the selected slot and names a removed package, so it resolves to empty. The output
    // is told there is no package, with offset 0 and gv 0.
    EXPECT_EQ (session.run.output.calls, juce::StringArray ({ "pupack none", "offset 0", "gv 0" }));

    auto* slots = store.getSection ("PupackSelectorSlotForNormal");
    ASSERT_NE (slots, nullptr);
    // On write-back, slot A is cleared and slot B gets the installed file's path. The metadata
    // drops removedone and adds the three packages that were not listed, giving 2 + 3 = 5 entries.
    EXPECT_EQ (slots->getChildByName ("SLOT_A")->getStringAttribute ("Identifier"), "");
    EXPECT_EQ (slots->getChildByName ("SLOT_A")->getStringAttribute ("FilePath"), "");
    EXPECT_EQ (slots->getChildByName ("SLOT_B")->getStringAttribute ("FilePath"),
               session.run.appendData().getChildFile ("p3.ppc").getFullPathName());
    EXPECT_EQ (store.getSection ("PupackMetaDataForNormal")->getNumChildElements(), 5);
}

TEST (PupackSelectorViewModel, ReselectingTheOpenPackageNeitherReopensNorResends)
{
    ScopedHome home;
    const auto files = packFive (home.folder);
    Session session (RunMode::normal, files, true);
    auto& selector = session.selector();
    auto& calls = session.run.output.calls;
    selector.rebuildItems();
    CountingListener listener;
    selector.addListener (&listener);

    // The values are set before the package is chosen, so they go out with it as "offset 2.5" and
    // "gv 0.25".
    selector.setOffsetDecibel ("marrowdeep", 2.5f);
    selector.setCoefficientGV ("marrowdeep", 0.25f);
    calls.clear();

    selector.setSlotIdentifier (0, "marrowdeep");
    EXPECT_EQ (calls, juce::StringArray ({ "pupack marrowdeep", "offset 2.5", "gv 0.25" }));
    const auto* opened = selector.getCurrentPupack();
    ASSERT_NE (opened, nullptr);
    calls.clear();

    selector.setSlotIdentifier (0, "marrowdeep"); // the same slot again: only the listeners hear of it
    selector.setSlotIdentifier (1, "marrowdeep");
    selector.setSelectedSlot (1); // the other slot, same package
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_EQ (selector.getCurrentPupack(), opened);
    EXPECT_EQ (listener.calls, 4);

    // A different package replaces it. The engine gets the new one while the old one is
    // still alive, and lets go of it before it is deleted when nothing follows.
    juce::StringArray heldAtHandOver;
    // Records which package the selection still holds at the moment the output receives the new
    // one.
    session.run.output.onSetPupack = [&] (Pupack*)
    {
        const auto* held = selector.getCurrentPupack();
        heldAtHandOver.add (held != nullptr ? juce::String (held->getIdentifier()) : juce::String ("nothing"));
    };

    selector.setSlotIdentifier (1, "quillsoft");
    // A package with no stored values goes out with offset 0 and gv 1.
    EXPECT_EQ (calls, juce::StringArray ({ "pupack quillsoft", "offset 0", "gv 1" }));
    selector.setSlotIdentifier (1, {});
    // When quillsoft is handed over, marrowdeep is still held. When the slot is emptied, quillsoft
    // is still held at the moment the output is told.
    EXPECT_EQ (heldAtHandOver, juce::StringArray ({ "marrowdeep", "quillsoft" }));
    EXPECT_EQ (selector.getCurrentPupack(), nullptr);

    session.run.output.onSetPupack = nullptr;
    selector.removeListener (&listener);
}

// A selected slot of 2, past A and B, selects nothing. Writing to slot 2 is ignored, and selecting
// slot 0 afterwards opens slot A's stored package.
TEST (PupackSelectorViewModel, SelectedSlotTwoSelectsNothing)
{
    ScopedHome home;
    const auto files = packFive (home.folder);
    Session session (RunMode::develop, files, true);
    session.run.store.setSection (
        "PupackSelectorSlotForDevelop",
        juce::parseXML ("<PUPACKSELECTORSLOT><SELECTED_SLOT SelectedSlot=\"2\"/>"
                        "<SLOT_A Identifier=\"quillsoft\"/><SLOT_B Identifier=\"\"/></PUPACKSELECTORSLOT>"));

    auto& selector = session.selector();
    selector.rebuildItems();
    EXPECT_EQ (selector.getSelectedSlot(), 2);
    EXPECT_TRUE (selector.getSelectedSlotIdentifier().isEmpty());
    EXPECT_EQ (selector.getCurrentPupack(), nullptr);

    selector.setSlotIdentifier (2, "marrowdeep");
    EXPECT_TRUE (selector.getSlotIdentifier (2).isEmpty());
    EXPECT_EQ (selector.getCurrentPupack(), nullptr);

    selector.setSelectedSlot (0);
    ASSERT_NE (selector.getCurrentPupack(), nullptr);
    EXPECT_EQ (selector.getCurrentPupack()->getIdentifier(), "quillsoft");
}

TEST (PupackSelectorViewModel, UninstallingSlotBPackageReappliesSlotA)
{
    ScopedHome home;
    const auto files = packFive (home.folder);
    Session session (RunMode::normal, files, true);
    auto& selector = session.selector();
    selector.rebuildItems();
    selector.setSlotIdentifier (0, "quillsoft");
    selector.setSlotIdentifier (1, "marrowdeep");
    auto& calls = session.run.output.calls;
    calls.clear();

    // The package's info comes from the run's library, not from the view model.
    selector.uninstallPupack (session.run.library->findPupackInfo ("marrowdeep"));

    EXPECT_EQ (selector.getSlotIdentifier (0), "quillsoft");
    EXPECT_TRUE (selector.getSlotIdentifier (1).isEmpty());
    EXPECT_EQ (selector.getNumItems(), 4);
    EXPECT_EQ (selector.getTargetIdentifiers(), juce::StringArray ({ "Brindle", "Quill" }));
    // Uninstalling removes the installed file p3.ppc along with the item and its target, which
    // Marrow was the only package of.
    EXPECT_FALSE (session.run.appendData().getChildFile ("p3.ppc").exists());
    // Released while the file changes, then slot A's package again.
    EXPECT_EQ (calls,
               juce::StringArray ({ "pupack none", "offset 0", "gv 0", "pupack quillsoft", "offset 0", "gv 1" }));
}

TEST (PupackSelectorViewModel, NewerReinstallKeepsTheSelectionAndReopens)
{
    ScopedHome home;
    const auto files = packFive (home.folder);
    // Same target and narrator at version 2.0, so it carries the same identifier, quillsoft.
    const auto newer = makePackage (home.folder.getChildFile ("newer/quill.ppc"), { "Quill", "Soft", 2.0 });

    for (auto mode : { RunMode::normal, RunMode::client })
    {
        SCOPED_TRACE (modeName (mode));

        {
            Session session (mode, files, true);
            auto& selector = session.selector();
            selector.rebuildItems();
            selector.setOffsetDecibel ("quillsoft", -1.5f);
            selector.setSlotIdentifier (0, "quillsoft");
            const int orderBefore = selector.findItem ("quillsoft").order;

            // The newer version replaces the installed one. Selection, order and offset all stay,
            // and the output gets the new file's path.
            EXPECT_TRUE (selector.installPupackFile (newer));

            EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillsoft");
            EXPECT_EQ (selector.findItem ("quillsoft").getVersion(), 2.0);
            EXPECT_EQ (selector.findItem ("quillsoft").order, orderBefore);
            EXPECT_EQ (selector.getOffsetDecibel ("quillsoft"), -1.5f);
            ASSERT_NE (selector.getCurrentPupack(), nullptr);
            EXPECT_EQ (selector.getCurrentPupack()->getPrivate()->getVersion(), 2.0);
            EXPECT_EQ (session.run.output.lastPath, selector.findItem ("quillsoft").getFilePath());

            // The same version once more: refused, the selection stays.
            EXPECT_FALSE (selector.installPupackFile (newer));
            EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillsoft");
        }

        // Deleting .config gives the next mode a start without stored sections, while the packed
        // files in drops remain.
        home.folder.getChildFile (".config").deleteRecursively();
    }
}

TEST (PupackSelectorViewModel, SelectModelByOrder)
{
    ScopedHome home;
    const auto files = packFive (home.folder);

    struct Case
    {
        RunMode mode;
        int number;
        // Null means the call changes nothing: no output and no notification.
        const char* selected; // null: nothing happens at all
    };

    // In normal mode the number counts targets and picks that target's first item. Target 1 is
    // Brindle, giving brindlehigh; target 3 is Quill, giving quillbright. In client and develop
    // mode it counts items, so 3 is marrowdeep and 5 is quillsoft. Numbers past the end, and 0,
    // select nothing.
    const Case cases[] {
        { RunMode::normal, 1, "brindlehigh" }, { RunMode::normal, 3, "quillbright" },
        { RunMode::normal, 4, nullptr }, // three targets only
        { RunMode::normal, 0, nullptr },       { RunMode::develop, 3, "marrowdeep" },
        { RunMode::develop, 5, "quillsoft" },  { RunMode::develop, 6, nullptr },
        { RunMode::client, 2, "brindlelow" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (modeName (c.mode)) + " " + juce::String (c.number));

        {
            Session session (c.mode, files, true);
            auto& selector = session.selector();
            selector.rebuildItems();
            // Slot B is selected, so the choice lands in slot 1.
            selector.setSelectedSlot (1);
            auto& calls = session.run.output.calls;
            calls.clear();
            CountingListener listener;
            selector.addListener (&listener);

            selector.selectModelByOrder (c.number);

            if (c.selected == nullptr)
            {
                EXPECT_TRUE (calls.isEmpty());
                EXPECT_EQ (listener.calls, 0);
            }
            else
            {
                EXPECT_EQ (selector.getSlotIdentifier (1), c.selected);
                // A new choice sends the package with its values and then ends the bypass.
                EXPECT_EQ (calls.joinIntoString (","),
                           "pupack " + juce::String (c.selected) + ",offset 0,gv 1,bypass off");

                // Again with the package already in the slot: nothing reopens, the bypass still ends.
                calls.clear();
                selector.selectModelByOrder (c.number);
                EXPECT_EQ (calls, juce::StringArray ("bypass off"));
                EXPECT_EQ (listener.calls, 2);
            }

            selector.removeListener (&listener);
        }

        home.folder.getChildFile (".config").deleteRecursively();
    }
}

TEST (PupackSelectorViewModel, OrderSwapsAndTargetMovesPersistAcrossRestart)
{
    for (auto mode : { RunMode::normal, RunMode::develop })
    {
        SCOPED_TRACE (modeName (mode));
        ScopedHome home;
        const auto files = packFive (home.folder);

        {
            Session session (mode, files, true);
            auto& selector = session.selector();
            selector.rebuildItems();
            CountingListener listener;
            selector.addListener (&listener);

            // Swapping exchanges the first and last positions and leaves the three between them as
            // they were.
            selector.swapItemOrder ("brindlehigh", "quillsoft");
            EXPECT_EQ (session.identifiersInOrder(),
                       juce::StringArray ({ "quillsoft", "brindlelow", "marrowdeep", "quillbright", "brindlehigh" }));

            // An unknown identifier changes nothing but still saves, rebuilds and notifies.
            const int before = listener.calls;
            selector.swapItemOrder ("nobody", "quillsoft");
            EXPECT_GT (listener.calls, before);
            EXPECT_EQ (session.identifiersInOrder(),
                       juce::StringArray ({ "quillsoft", "brindlelow", "marrowdeep", "quillbright", "brindlehigh" }));

            // Targets: Quill (quillsoft, quillbright), Brindle (brindlelow, brindlehigh), Marrow.
            selector.moveTarget ("Marrow", "Quill");
            EXPECT_EQ (selector.getTargetIdentifiers(), juce::StringArray ({ "Marrow", "Quill", "Brindle" }));
            selector.moveTarget ("Marrow", "Nowhere"); // to the end
            EXPECT_EQ (selector.getTargetIdentifiers(), juce::StringArray ({ "Quill", "Brindle", "Marrow" }));
            selector.removeListener (&listener);
        }

        Session restarted (mode, files, false);
        restarted.selector().rebuildItems();
        EXPECT_EQ (restarted.identifiersInOrder(),
                   juce::StringArray ({ "quillsoft", "quillbright", "brindlelow", "brindlehigh", "marrowdeep" }));
    }
}

TEST (PupackSelectorViewModel, OffsetGainAndCoefficientReachTheAudioServiceAndPersist)
{
    ScopedHome home;
    const auto files = packFive (home.folder);

    {
        Session session (RunMode::normal, files, true);
        auto& selector = session.selector();
        selector.rebuildItems();
        selector.setSlotIdentifier (0, "marrowdeep");
        auto& calls = session.run.output.calls;
        calls.clear();

        selector.setOffsetDecibel (selector.getSelectedSlotIdentifier(), -6.5f);
        selector.setCoefficientGV (selector.getSelectedSlotIdentifier(), 0.75f);
        EXPECT_EQ (calls, juce::StringArray ({ "offset -6.5", "gv 0.75" }));

        // Without a package the value still goes out, but the empty item keeps its defaults.
        selector.setOffsetDecibel ({}, 4.0f);
        // An unknown identifier reads the defaults: 0 dB and a coefficient of 1.0.
        EXPECT_EQ (selector.getOffsetDecibel ("nobody"), 0.0f);
        EXPECT_EQ (selector.getCoefficientGV ("nobody"), 1.0f);
    }

    // The next start applies the stored slot with its values.
    Session restarted (RunMode::normal, files, false);
    restarted.selector().rebuildItems();
    // The restart reads the stored slot and its values and sends them all in one go.
    EXPECT_EQ (restarted.run.output.calls, juce::StringArray ({ "pupack marrowdeep", "offset -6.5", "gv 0.75" }));
}

// A run that never calls rebuildItems must not overwrite the sections written by the run before
// it.
TEST (PupackSelectorViewModel, QuitBeforeTheFirstRebuildKeepsTheStoredSections)
{
    ScopedHome home;
    const auto files = packFive (home.folder);

    {
        Session session (RunMode::normal, files, true);
        session.selector().rebuildItems();
        session.selector().setSlotIdentifier (0, "quillbright");
        session.selector().swapItemOrder ("quillbright", "brindlehigh");
    }

    // A run that ends before anything read the sections.
    {
        Session session (RunMode::normal, files, false);
    }

    Session session (RunMode::normal, files, false);
    session.selector().rebuildItems();
    EXPECT_EQ (session.selector().getSlotIdentifier (0), "quillbright");
    // The swap from the first run survives the run in between: quillbright is still at order 0.
    EXPECT_EQ (session.selector().findItemByOrder (0).identifier, "quillbright");
}

TEST (PupackSelectorViewModel, PackageThatNoLongerOpensRunsNothing)
{
    ScopedHome home;
    const auto files = packFive (home.folder);
    Session session (RunMode::normal, files, true);
    auto& selector = session.selector();
    selector.rebuildItems();

    // Damaged on disk after it was listed.
    const juce::File file (selector.findItem ("marrowdeep").getFilePath());
    // The listed file no longer opens as a package. The slot still names it, but nothing is
    // current and the output gets "pupack none".
    file.replaceWithText ("damaged");
    selector.setSlotIdentifier (0, "marrowdeep");

    EXPECT_EQ (selector.getCurrentPupack(), nullptr);
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "marrowdeep");
    EXPECT_EQ (session.run.output.calls, juce::StringArray ({ "pupack none", "offset 0", "gv 0" }));
}

TEST (PupackSelectorViewModel, ListenersMayLeaveWhileBeingTold)
{
    ScopedHome home;
    Launch run (RunMode::normal);
    run.start();
    auto& selector = run.selector();

    LeavingListener leaving (selector);
    CountingListener staying;
    selector.addListener (&leaving);
    // The same listener is added twice, and nullptr is added too. The counts of 1 and 2 show that
    // the duplicate is called only once and that the null entry is skipped.
    selector.addListener (&leaving);
    selector.addListener (&staying);
    selector.addListener (nullptr);

    selector.notifyListeners (false);
    selector.notifyListeners (false);
    EXPECT_EQ (leaving.calls, 1);
    EXPECT_EQ (staying.calls, 2);
    selector.removeListener (&staying);
}

TEST (PupackSelectorViewModel, SlotImageComesFromTheSlotPackage)
{
    ScopedHome home;
    // The fourth fixture field asks for a package with pictures; its version is 1.0.
    const auto pictured = makePackage (home.folder.getChildFile ("pictured.ppc"), { "Lumi", "Pictured", 1.0, true });
    Launch run (RunMode::normal);
    ASSERT_TRUE (run.start().install (pictured.getFullPathName()));
    auto& selector = run.selector();
    selector.rebuildItems();
    selector.setSlotIdentifier (1, "lumipictured");

    EXPECT_EQ (selector.getSlotImage (1, 600, 500).getWidth(), 8);

    // Read from the file once per size: with the file gone, the same request is still answered
    // and only a new size finds nothing to read.
    ASSERT_TRUE (juce::File (selector.findItem ("lumipictured").getFilePath()).deleteFile());
    EXPECT_EQ (selector.getSlotImage (1, 600, 500).getWidth(), 8);
    EXPECT_FALSE (selector.getSlotImage (1, 300, 200).isValid());

    // A newer version of the package, without pictures, replaces what was read.
    const auto newer = makePackage (home.folder.getChildFile ("newer.ppc"), { "Lumi", "Pictured", 2.0, false });
    // Installing the newer version drops the image that was kept, and the new package has no
    // pictures.
    ASSERT_TRUE (selector.installPupackFile (newer));
    EXPECT_EQ (selector.getSlotIdentifier (1), "lumipictured");
    EXPECT_FALSE (selector.getSlotImage (1, 600, 500).isValid());

    int size = 0;
    // The empty slot's placeholder is only checked when that resource is embedded.
    if (embeddedResources().getNamedResource ("symbol_image_placeholder_png", size) != nullptr)
    {
        EXPECT_TRUE (selector.getSlotImage (0, 100, 100).isValid());
    }
}

// A package chosen again runs without its file being read again: a voice change by the commands
// costs the message thread little. A file replaced under the same name is read again, and one
// damaged meanwhile runs nothing.
TEST (PupackSelectorViewModel, APackageChosenAgainIsReadAgainOnlyWhenItsFileChanged)
{
    ScopedHome home;
    const auto files = packFive (home.folder);
    Session session (RunMode::client, files, true);
    auto& selector = session.selector();
    auto& calls = session.run.output.calls;
    selector.rebuildItems();
    const juce::File file (selector.findItem ("quillsoft").getFilePath());

    // What this process has read from files so far, in bytes.
    const auto bytesRead = []
    {
        // Reads the rchar count from Linux's per-process io file, which is the number of bytes
        // this process has read so far. It returns −1 if that field is not found.
        std::ifstream io ("/proc/self/io");
        std::string name;
        long long value = 0;
        while (io >> name >> value)
            if (name == "rchar:")
                return value;
        return -1LL;
    };

    // quillsoft is opened once and then replaced, so choosing it again below is a return to a
    // package already read.
    selector.setSlotIdentifier (0, "quillsoft");
    selector.setSlotIdentifier (0, "marrowdeep");
    calls.clear();
    const auto before = bytesRead();
    selector.setSlotIdentifier (0, "quillsoft");
    // Fewer bytes were read than the file holds, so the package was not read again from its file.
    EXPECT_LT (bytesRead() - before, file.getSize());
    EXPECT_EQ (calls, juce::StringArray ({ "pupack quillsoft", "offset 0", "gv 1" }));

    selector.setSlotIdentifier (0, "marrowdeep");
    // Writing version 2.0 to the same path makes the next choice read the file again.
    makePackage (file, { "Quill", "Soft", 2.0 });
    selector.setSlotIdentifier (0, "quillsoft");
    ASSERT_NE (selector.getCurrentPupack(), nullptr);
    EXPECT_EQ (selector.getCurrentPupack()->getPrivate()->getVersion(), 2.0);

    selector.setSlotIdentifier (0, "marrowdeep");
    // A file damaged since it was last read now opens nothing.
    file.replaceWithText ("damaged");
    selector.setSlotIdentifier (0, "quillsoft");
    EXPECT_EQ (selector.getCurrentPupack(), nullptr);
}
