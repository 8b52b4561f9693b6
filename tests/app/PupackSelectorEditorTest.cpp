// The package page: its table per run mode, its layout, and files dropped on its drop area,
// through the framework's drag-and-drop handlers against the real package library.
#include "settings_ui/PupackSelectorEditor.h"
#include "settings_ui/TableViewForDevelop.h"
#include "settings_ui/TableViewForNormal.h"

#include "tests/support/SettingsPanelSession.h"

#include <sys/stat.h>

using namespace testsupport;
using ambrel::PupackSelectorEditor;
using DropArea = ambrel::PupackSelectorEditor::DragAndDropArea;

// Each mode gets a fresh session and page, and the two casts are checked in opposite directions,
// so exactly one of them succeeds per mode: normal mode gets the normal block, and client and
// develop modes both get the develop block.
TEST (PupackSelectorEditor, TheTableOfTheRunMode)
{
    for (auto mode : { RunMode::normal, RunMode::client, RunMode::develop })
    {
        SCOPED_TRACE (modeName (mode));
        SettingsPanelSession session (mode);
        PupackSelectorEditor page (session.selector());
        EXPECT_EQ (dynamic_cast<ambrel::TableViewForNormal*> (&page.getTableView()) != nullptr,
                   mode == RunMode::normal);
        EXPECT_EQ (dynamic_cast<ambrel::TableViewForDevelop*> (&page.getTableView()) != nullptr,
                   mode != RunMode::normal);
    }
}

TEST (PupackSelectorEditor, Layout)
{
    SettingsPanelSession session (RunMode::client);
    PupackSelectorEditor page (session.selector());

    // One page size with the table and drop-area bounds expected for it, in parent coordinates.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> table, dropArea;
    };

    // For 653 x 709 the margins are 8 on each side, so the width is 653 - 16 = 637. The table
    // starts at y 56 and ends at 601. The drop area ends at 617 + 84 = 701, which is 709 - 8. At
    // 10 x 0 the width left after the margins would be negative, and both rectangles are expected
    // clamped to zero size at (8, 8).
    const Case cases[] {
        { 653, 709, { 8, 56, 637, 545 }, { 8, 617, 637, 84 } },
        { 400, 30, { 8, 38, 384, 0 }, { 8, 38, 384, 0 } }, // the title takes everything
        { 10, 0, { 8, 8, 0, 0 }, { 8, 8, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        // The same page is resized through every case, so each expected layout must follow from
        // the current size alone and not from an earlier one.
        page.setSize (c.width, c.height);
        EXPECT_EQ (page.getTableView().getBounds(), c.table) << c.width << " x " << c.height;
        EXPECT_EQ (page.getDropArea().getBounds(), c.dropArea) << c.width << " x " << c.height;
    }
}

// The drop mixes a text file, two packages, a directory, a text file and a named pipe. The last
// three carry a package extension in some letter case. Only the two packages may be installed,
// after the three packages already listed.
TEST (PupackSelectorEditor, DropsInstallOnlyPackagesInTheOrderDropped)
{
    for (auto mode : { RunMode::normal, RunMode::develop })
    {
        SCOPED_TRACE (modeName (mode));
        SettingsPanelSession session (mode);
        PupackSelectorEditor page (session.selector());
        auto& area = page.getDropArea();

        const auto zinc = session.makeLoosePackage ("zinc-high.ppc", { "Zinc", "High" });
        const auto amber = session.makeLoosePackage ("AMBER-LOW.PPC", { "Amber", "Low" });
        const auto folder = session.home.folder.getChildFile ("loose/folder.ppc");
        const auto broken = session.home.folder.getChildFile ("loose/broken.ppc");
        const auto fifo = session.home.folder.getChildFile ("loose/fifo.Ppc");
        const auto text = session.home.folder.getChildFile ("loose/notes.txt");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (broken.replaceWithText ("not a package"));
        // mkfifo makes a named pipe, which is neither a regular file nor a directory. Its
        // extension ".Ppc" also shows that the match ignores letter case, as "AMBER-LOW.PPC" does.
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_TRUE (text.replaceWithText ("notes"));

        const juce::StringArray dropped { text.getFullPathName(),   zinc.getFullPathName(), folder.getFullPathName(),
                                          broken.getFullPathName(), fifo.getFullPathName(), amber.getFullPathName() };

        // A single package path in the list is enough for the area to take the drag; the other
        // entries do not make it refuse.
        ASSERT_TRUE (area.isInterestedInFileDrag (dropped));
        // The drop state moves to hovering on enter and back to idle once the files are dropped.
        area.fileDragEnter (dropped, 10, 10);
        EXPECT_EQ (area.getDropState(), DropArea::hovering);
        area.filesDropped (dropped, 10, 10);
        EXPECT_EQ (area.getDropState(), DropArea::idle);

        // The packages come last, in the order dropped; each file that is no package gets the
        // alert, the text file none.
        auto& selector = session.selector();
        ASSERT_EQ (selector.getNumItems(), 5);
        EXPECT_EQ (selector.findItemByOrder (3).identifier, "zinchigh");
        EXPECT_EQ (selector.findItemByOrder (4).identifier, "amberlow");
        EXPECT_EQ (
            session.launch.alerts.titles,
            juce::StringArray ({ "Pupack_Msg_CanNotInstall", "Pupack_Msg_CanNotInstall", "Pupack_Msg_CanNotInstall" }));
        juce::StringArray messages;
        for (const auto& refused : { folder, broken, fifo })
            messages.add ("Pupack_Msg_FileHasError\n" + refused.getFullPathName());
        EXPECT_EQ (session.launch.alerts.messages, messages);

        // In normal mode the installed copies are expected in the append-data folder; develop mode
        // does not check that folder.
        if (mode == RunMode::normal)
        {
            EXPECT_EQ (fileNamesIn (session.launch.appendData()),
                       juce::StringArray ({ "AMBER-LOW.PPC", "zinc-high.ppc" }));
        }
    }
}

TEST (PupackSelectorEditor, ADragWithoutPackagesIsNotTaken)
{
    SettingsPanelSession session (RunMode::client);
    PupackSelectorEditor page (session.selector());
    auto& area = page.getDropArea();

    // None of these counts as a package: "ppc" is a bare name with no extension, and ".ppc" is not
    // the last extension of the zip. The paths are only named here and never created.
    const juce::StringArray notes { "/tmp/notes.txt", "/tmp/ppc", "/tmp/archive.ppc.zip" };
    EXPECT_FALSE (area.isInterestedInFileDrag (notes));
    area.fileDragEnter (notes, 0, 0);
    EXPECT_EQ (area.getDropState(), DropArea::idle);

    // One package among other files is enough, and an upper-case extension counts.
    EXPECT_TRUE (area.isInterestedInFileDrag ({ "/tmp/notes.txt", "/tmp/voice.PPC" }));
    // A drag that enters and then leaves without a drop must leave the state idle, not hovering.
    area.fileDragEnter ({ "/tmp/voice.ppc" }, 0, 0);
    area.fileDragExit ({ "/tmp/voice.ppc" });
    EXPECT_EQ (area.getDropState(), DropArea::idle);
}

// The page is transparent and paints nothing itself; painting must not ask for another paint,
// or the table is drawn at every frame while the settings panel is open.
TEST (PupackSelectorEditor, AShownPageRepaintsItsTableOnlyWhenAsked)
{
    // Header background draws are counted as a sign that the table was repainted.
    struct CountingLook : juce::LookAndFeel_V4
    {
        int headerPaints = 0;
        void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header) override
        {
            ++headerPaints;
            LookAndFeel_V4::drawTableHeaderBackground (g, header);
        }
    };

    SettingsPanelSession session (RunMode::client);
    CountingLook look;
    PupackSelectorEditor page (session.selector());
    page.setLookAndFeel (&look);
    page.setSize (653, 709);
    // Putting the page on the desktop with no style flags gives it a real peer, so paints actually
    // happen while messages are pumped.
    page.addToDesktop (0);
    page.setVisible (true);
    pumpMessages (400);
    ASSERT_GT (look.headerPaints, 0) << "the page was never painted";

    // After the first paint, at most one more header draw is allowed in a second, longer pump; a
    // page that asked for a new paint on each paint would count many.
    look.headerPaints = 0;
    pumpMessages (600);
    EXPECT_LE (look.headerPaints, 1);

    // The peer is removed and the look-and-feel pointer cleared before the page and the local look
    // go out of scope.
    page.removeFromDesktop();
    page.setLookAndFeel (nullptr);
}
