// The package tables of the settings panel in each run mode, driven through their controls
// against the real selection view model and package library: columns, the detail text that
// Ctrl+C copies, the arrows, uninstalling, the sliders, and the normal mode's two tables.
#include "settings_ui/NarratorTableModel.h"
#include "settings_ui/PupackSelectorEditor.h"
#include "settings_ui/TableViewForDevelop.h"
#include "settings_ui/TableViewForNormal.h"

#include "tests/support/SettingsPanelSession.h"
#include "tests/support/WidgetPictures.h"

#include <vector>

using namespace testsupport;
using ambrel::TableViewForDevelop;
using ambrel::TableViewForNormal;

namespace
{
// The true arguments count and index only visible columns, so the ids come back in display order,
// not in numeric order.
std::vector<int> columnIds (juce::TableListBox& table)
{
    std::vector<int> ids;
    auto& header = table.getHeader();

    for (int i = 0; i < header.getNumColumns (true); ++i)
        ids.push_back (header.getColumnIdOfIndex (i, true));

    return ids;
}

// The names come back in the same display order as columnIds.
juce::StringArray columnNames (juce::TableListBox& table)
{
    juce::StringArray names;

    for (int id : columnIds (table))
        names.add (table.getHeader().getColumnName (id));

    return names;
}

// The walk goes by the selector's order from 0 to getNumItems() - 1, so it shows the model's
// ordering whatever the table shows.
juce::StringArray identifiersInOrder (ambrel::PupackSelectorViewModel& selector)
{
    juce::StringArray identifiers;

    for (int order = 0; order < selector.getNumItems(); ++order)
        identifiers.add (selector.findItemByOrder (order).identifier);

    return identifiers;
}

// The trailing space in "pupack " keeps only that call with its argument, for example "pupack
// none" or "pupack brindlelow".
juce::StringArray pupackCalls (const juce::StringArray& calls)
{
    juce::StringArray opened;

    for (const auto& call : calls)
        if (call.startsWith ("pupack "))
            opened.add (call);

    return opened;
}

// The function returns false both when no child has the name and when it is hidden, so callers can
// test hidden controls without a null check.
bool isShown (juce::Component& block, const char* name)
{
    auto* c = findNamed (block, name);
    return c != nullptr && c->isVisible();
}

// This uses a lower-case 'c' with only Ctrl held; the copy test also sends an upper-case 'C'.
const juce::KeyPress ctrlC ('c', juce::ModifierKeys::ctrlModifier, 0);

// The package page, which refreshes its block on every change of the selection, with the
// block of the run mode.
template <typename Block>
struct Page
{
    // editor is declared before block, so it is built first. block then binds into the editor's
    // table view. The reference dynamic_cast throws std::bad_cast if the run mode's block is not
    // Block.
    explicit Page (ambrel::PupackSelectorViewModel& selector)
        : editor (selector)
        , block (dynamic_cast<Block&> (editor.getTableView()))
    {
        // The fixed size lays the block and its controls out before any test clicks them.
        editor.setSize (700, 700);
    }

    ambrel::PupackSelectorEditor editor;
    Block& block;
};
} // namespace

// Client and develop modes share the develop block but show 4 and 13 visible columns. Normal mode
// splits its columns over a target table and a narrator table.
TEST (PupackTables, ColumnsPerRunMode)
{
    struct Case
    {
        RunMode mode;
        std::vector<int> ids;
        const char* names;
    };

    // The ids are listed in display order. In develop mode ids 2 to 4 come after 9, and 12 is not
    // among the visible columns.
    const Case cases[] {
        { RunMode::client, { 1, 5, 6, 7 }, "Pupack_Order|General_Target|General_Narrator|Pupack_FilePath" },
        { RunMode::develop,
          { 1, 5, 6, 7, 8, 9, 2, 3, 4, 10, 11, 13, 14 },
          "Pupack_Order|General_Target|General_Narrator|Pupack_FilePath|Pupack_Version|Pupack_FormatVersion|"
          "Pupack_Identifier|Pupack_TargetIdentifier|Pupack_NarratorIdentifier|Pupack_Title|Pupack_Description|"
          "Pupack_Pitch|Pupack_Gain" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (modeName (c.mode));
        SettingsPanelSession session (c.mode);
        ambrel::PupackSelectorEditor page (session.selector());

        auto* block = dynamic_cast<TableViewForDevelop*> (&page.getTableView());
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (columnIds (block->getTable()), c.ids);
        EXPECT_EQ (columnNames (block->getTable()).joinIntoString ("|"), c.names);
        // Both modes that use the develop block expect rows 32 pixels high.
        EXPECT_EQ (block->getTable().getRowHeight(), 32);
    }

    SettingsPanelSession session (RunMode::normal);
    ambrel::PupackSelectorEditor page (session.selector());
    auto* block = dynamic_cast<TableViewForNormal*> (&page.getTableView());
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (columnIds (block->getTargetTable()), std::vector<int> { 1 });
    EXPECT_EQ (columnNames (block->getNarratorTable()).joinIntoString ("|"), "General_Narrator|Pupack_InstallType");
}

// A name fits when its bold width at half the header height plus 8 pixels (4 on each side) is no
// more than its column width. A 60-pixel column therefore fits names up to 52 pixels wide. The
// lambda joins every name that does not fit, so an empty string means all of them fit.
TEST (PupackTables, HeadersShowTheirWholeTextInEveryLanguage)
{
    // The stock header draws its text bold at half its height, 4 pixels in from each side: the
    // columns' set widths ("Version" in 60) cut some of it.
    const auto fits = [] (juce::TableListBox& table)
    {
        auto& header = table.getHeader();
        const juce::Font font ((float) header.getHeight() * 0.5f, juce::Font::bold);
        juce::StringArray cut;
        for (int id : columnIds (table))
            if (font.getStringWidthFloat (header.getColumnName (id)) + 8.0f > (float) header.getColumnWidth (id))
                cut.add (header.getColumnName (id));
        return cut.joinIntoString ("|");
    };

    ScopedSkinLookAndFeel skin;
    for (const char* language : { "en", "ja", "zh" })
    {
        SCOPED_TRACE (language);
        // The inner block makes sure the develop session and page are destroyed before the
        // normal-mode session for the same language is created.
        ScopedUILanguage scoped (language);
        {
            SettingsPanelSession session (RunMode::develop);
            ambrel::PupackSelectorEditor page (session.selector());
            auto& block = dynamic_cast<TableViewForDevelop&> (page.getTableView());
            EXPECT_EQ (fits (block.getTable()), juce::String());

            // The set widths stay where the text is narrower.
            EXPECT_EQ (block.getTable().getHeader().getColumnWidth (7), 300); // File Path
        }

        SettingsPanelSession session (RunMode::normal);
        ambrel::PupackSelectorEditor page (session.selector());
        auto& block = dynamic_cast<TableViewForNormal&> (page.getTableView());
        EXPECT_EQ (fits (block.getTargetTable()), juce::String());
        EXPECT_EQ (fits (block.getNarratorTable()), juce::String());
    }
}

TEST (PupackTables, CtrlCCopiesTheSelectedPackagesDetails)
{
    SettingsPanelSession session (RunMode::develop);
    // Page casts to the develop block, which client and develop modes share.
    Page<TableViewForDevelop> page (session.selector());
    auto& table = page.block.getTable();

    // Nothing selected: the empty item's details.
    EXPECT_TRUE (table.keyPressed (ctrlC, &table));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(),
               "Order: 0\nIdentifier: \nTargetIdentifier: \nNarratorIdentifier: \nTarget: \nNarrator: \nFilePath: \n"
               "Version: 0\nFormatVersion: 0\nTitle: \nDescription: \nPitch: 0\nGain: 0\n");

    // selectRow goes through the table's selection callback, so the slot follows the row.
    table.selectRow (2); // Quill Soft, chosen as the user would
    EXPECT_EQ (session.selector().getSelectedSlotIdentifier(), "quillsoft");

    // The expected path is in the bundle-data folder, where this package is shipped.
    const auto path = session.launch.bundleData().getChildFile ("quill-soft.ppc").getFullPathName();
    EXPECT_TRUE (table.keyPressed (juce::KeyPress ('C', juce::ModifierKeys::ctrlModifier, 0), &table));
    // The Order line reads 3 for row 2, and the detail lines keep a fixed order ending in Pitch
    // and Gain.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(),
               "Order: 3\nIdentifier: quillsoft\nTargetIdentifier: quill\nNarratorIdentifier: soft\nTarget: Quill\n"
               "Narrator: Soft\nFilePath: "
                   + path
                   + "\nVersion: 1.5\nFormatVersion: 3\nTitle: Quill / Soft\nDescription: test package\nPitch: 1\n"
                     "Gain: 1\n");

    // Any other modifier set is not the copy key and is left to others.
    juce::SystemClipboard::copyTextToClipboard ("untouched");
    // Ctrl+Shift, Ctrl+Alt and no modifier at all each return false. The clipboard text set just
    // before shows that nothing was copied.
    for (auto modifiers :
         { juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier,
           juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, (int) juce::ModifierKeys::noModifiers })
        EXPECT_FALSE (table.keyPressed (juce::KeyPress ('c', modifiers, 0), &table)) << modifiers;
    // Ctrl+V is not handled by the table either.
    EXPECT_FALSE (table.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0), &table));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "untouched");
}

TEST (PupackTables, TheTableFollowsTheSlotAndTheSlotFollowsTheTable)
{
    SettingsPanelSession session (RunMode::client);
    auto& selector = session.selector();
    // The slot is set before the page exists, so the table must pick its row from the slot when it
    // is built.
    selector.setSlotIdentifier (0, "quillbright");

    Page<TableViewForDevelop> page (selector);
    auto& block = page.block;
    EXPECT_EQ (block.getTable().getSelectedRow(), 1);
    EXPECT_TRUE (isShown (block, "OffsetGainSlider"));
    EXPECT_TRUE (isShown (block, "CoefficientGVLabel")); // the labels follow their sliders

    // A click on the empty area below the rows empties the slot: the voice model stops.
    session.launch.output.calls.clear();
    // The mouse event is built by hand: main mouse source, zero positions, pressure 1, one click,
    // no drag. Both the event component and the originator are the table.
    block.getTable().backgroundClicked (juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &block.getTable(),
        &block.getTable(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "");
    EXPECT_EQ (block.getTable().getNumSelectedRows(), 0);
    // Emptying the slot is passed on to the output as "pupack none".
    EXPECT_TRUE (session.launch.output.calls.contains ("pupack none"));
    EXPECT_FALSE (isShown (block, "OffsetGainSlider"));
    EXPECT_FALSE (isShown (block, "Pupack Uninstall Button"));

    // The other slot's choice shows when that slot is selected.
    selector.setSlotIdentifier (1, "brindlelow");
    selector.setSelectedSlot (1);
    EXPECT_EQ (block.getTable().getSelectedRow(), 0);
}

TEST (PupackTables, ArrowsMoveTheSelectedPackageButNotPastTheEnds)
{
    SettingsPanelSession session (RunMode::develop);
    auto& selector = session.selector();
    Page<TableViewForDevelop> page (selector);
    auto& block = page.block;
    const juce::StringArray initial { "brindlelow", "quillbright", "quillsoft" };
    ASSERT_EQ (identifiersInOrder (selector), initial);

    // Without a selection neither arrow acts.
    clickNamed (block, "Pupack Up Button");
    clickNamed (block, "Pupack Down Button");
    EXPECT_EQ (identifiersInOrder (selector), initial);

    // Up on the first row and Down on the last row are both checked as no-ops.
    block.getTable().selectRow (0);
    clickNamed (block, "Pupack Up Button");
    EXPECT_EQ (identifiersInOrder (selector), initial);

    block.getTable().selectRow (2);
    clickNamed (block, "Pupack Down Button");
    EXPECT_EQ (identifiersInOrder (selector), initial);

    // Row 1 up: the first two swap, and the selection moves with the package to row 0.
    block.getTable().selectRow (1);
    clickNamed (block, "Pupack Up Button");
    EXPECT_EQ (identifiersInOrder (selector), juce::StringArray ({ "quillbright", "brindlelow", "quillsoft" }));
    EXPECT_EQ (block.getTable().getSelectedRow(), 0);
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillbright");

    clickNamed (block, "Pupack Down Button");
    EXPECT_EQ (identifiersInOrder (selector), initial);
    EXPECT_EQ (block.getTable().getSelectedRow(), 1);
}

TEST (PupackTables, UninstallRemovesAReferencedPackageAndRefusesABuiltInOne)
{
    SettingsPanelSession session (RunMode::client);
    auto& selector = session.selector();
    // In client mode the loose file is installed by reference. It is listed fourth, at row 3,
    // after the three built-in packages.
    const auto loose = session.makeLoosePackage ("ember-low.ppc", { "Ember", "Low" });
    ASSERT_TRUE (selector.installPupackFile (loose));

    Page<TableViewForDevelop> page (selector);
    auto& block = page.block;
    block.getTable().selectRow (3);
    ASSERT_EQ (selector.getSelectedSlotIdentifier(), "emberlow");

    clickNamed (block, "Pupack Uninstall Button");
    EXPECT_EQ (selector.getNumItems(), 3);
    EXPECT_EQ (session.library().findPupackInfo ("emberlow"), nullptr);
    // Uninstalling a referenced package removes it from the library but leaves its file on disk;
    // it raises no alert.
    EXPECT_TRUE (loose.existsAsFile()); // a referenced package's file stays where it is
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "");
    EXPECT_EQ (block.getTable().getNumSelectedRows(), 0);
    EXPECT_TRUE (session.launch.alerts.titles.isEmpty());

    // A built-in package stays, with the library's alert; the selection is cleared all the same.
    block.getTable().selectRow (0);
    clickNamed (block, "Pupack Uninstall Button");
    EXPECT_EQ (selector.getNumItems(), 3);
    EXPECT_EQ (session.launch.alerts.titles, juce::StringArray ("Pupack_Msg_CanNotUninstall"));
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "");
    EXPECT_EQ (block.getTable().getNumSelectedRows(), 0);
}

TEST (PupackTables, SlidersTuneTheSlotsPackageAndALateValueAfterTheSlotEmptiedIsDropped)
{
    SettingsPanelSession session (RunMode::develop);
    auto& selector = session.selector();
    auto& calls = session.launch.output.calls;
    // The stored offset is set before the page exists, so the slider must show 3.5 from the start.
    selector.setOffsetDecibel ("quillsoft", 3.5f);
    selector.setSlotIdentifier (0, "quillsoft");

    Page<TableViewForDevelop> page (selector);
    auto& block = page.block;
    auto* offset = findNamed<juce::Slider> (block, "OffsetGainSlider");
    auto* coefficient = findNamed<juce::Slider> (block, "CoefficientGVSlider");
    ASSERT_NE (offset, nullptr);
    ASSERT_NE (coefficient, nullptr);
    // The suffix is joined without a space ("3.5dB"), and the coefficient is shown with two
    // decimals.
    EXPECT_EQ (offset->getTextValueSuffix(), "dB");
    EXPECT_EQ (offset->getTextFromValue (offset->getValue()), "3.5dB");
    EXPECT_EQ (coefficient->getTextFromValue (0.5), "0.50");

    calls.clear();
    // Synchronous notifications reach the output at once, in the order the sliders moved, and each
    // value is stored against the slot's package.
    offset->setValue (-2.0, juce::sendNotificationSync);
    coefficient->setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (calls, juce::StringArray ({ "offset -2", "gv 0.25" }));
    EXPECT_FLOAT_EQ (selector.getOffsetDecibel ("quillsoft"), -2.0f);
    EXPECT_FLOAT_EQ (selector.getCoefficientGV ("quillsoft"), 0.25f);

    // Choosing another package hands its values to the sliders asynchronously; the slot is
    // emptied before they arrive.
    selector.setOffsetDecibel ("brindlelow", 6.0f);
    selector.setCoefficientGV ("brindlelow", 0.75f);
    // The slot moves to brindlelow and is emptied again before any message is pumped. The sliders'
    // queued update for brindlelow must then send nothing and leave its stored 6 dB as it is.
    selector.setSlotIdentifier (0, "brindlelow");
    selector.setSlotIdentifier (0, {});
    calls.clear();
    pumpMessages();

    EXPECT_EQ (calls, juce::StringArray());
    EXPECT_FLOAT_EQ (selector.getOffsetDecibel ("brindlelow"), 6.0f);
}

TEST (PupackTables, NormalModeOpensOnALaterNarratorWithoutApplyingTheFirst)
{
    SettingsPanelSession session (RunMode::normal);
    auto& selector = session.selector();
    // The slot is chosen before the page is built, and the calls are cleared so that only calls
    // made while the page opens remain.
    selector.setSlotIdentifier (0, "quillsoft");
    session.launch.output.calls.clear();

    Page<TableViewForNormal> page (selector);
    auto& block = page.block;

    // Building the two tables selects the Quill target and then its narrator; neither step may
    // send a pupack call.
    EXPECT_EQ (pupackCalls (session.launch.output.calls), juce::StringArray()); // no engine built on the way
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillsoft");
    EXPECT_EQ (block.getTargetTable().getSelectedRow(), 1);   // Quill
    EXPECT_EQ (block.getNarratorTable().getSelectedRow(), 1); // Soft, after Bright
    EXPECT_TRUE (isShown (block, "OffsetGainSlider"));

    // Choosing the target already selected changes nothing.
    block.getTargetTable().selectRow (1);
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillsoft");

    // Choosing another target applies its first narrator once; the slot is not left empty.
    block.getTargetTable().selectRow (0);
    // Brindle has one narrator, brindlelow, and exactly one pupack call is expected for it, with
    // no empty slot in between.
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "brindlelow");
    EXPECT_EQ (pupackCalls (session.launch.output.calls), juce::StringArray ("pupack brindlelow"));
    EXPECT_EQ (block.getNarratorTable().getNumRows(), 1);
    EXPECT_EQ (block.getNarratorTable().getSelectedRow(), 0);

    // Back to Quill: its first narrator, then the user picks the second.
    block.getTargetTable().selectRow (1);
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillbright");
    block.getNarratorTable().selectRow (1);
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillsoft");

    // Losing the narrator selection is a choice: it empties the slot, and the narrators go.
    block.getNarratorTable().deselectAllRows();
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "");
    EXPECT_EQ (block.getNarratorTable().getNumRows(), 0);
    EXPECT_EQ (block.getTargetTable().getNumSelectedRows(), 0);
    EXPECT_FALSE (isShown (block, "OffsetGainSlider"));
}

TEST (PupackTables, NormalModeArrowsMoveTargetsAndNarratorsButNotPastTheEnds)
{
    SettingsPanelSession session (RunMode::normal);
    auto& selector = session.selector();
    Page<TableViewForNormal> page (selector);
    auto& block = page.block;
    const juce::StringArray initial { "brindlelow", "quillbright", "quillsoft" };

    // With an empty slot no arrow acts.
    for (auto* arrow : { "Target Up Button", "Target Down Button", "Narrator Up Button", "Narrator Down Button" })
        clickNamed (block, arrow);
    EXPECT_EQ (identifiersInOrder (selector), initial);

    // Brindle is the first target and brindlelow its only narrator, so Target Up and Narrator Down
    // have nowhere to go.
    selector.setSlotIdentifier (0, "brindlelow");
    clickNamed (block, "Target Up Button");     // the first target
    clickNamed (block, "Narrator Down Button"); // its only narrator
    EXPECT_EQ (identifiersInOrder (selector), initial);

    // Quill moves up as a whole: its narrators keep their order and follow it.
    selector.setSlotIdentifier (0, "quillsoft");
    // Moving the Quill target carries quillbright and quillsoft together, in their own order,
    // ahead of brindlelow. The target table selection follows Quill to row 0.
    clickNamed (block, "Target Up Button");
    EXPECT_EQ (identifiersInOrder (selector), juce::StringArray ({ "quillbright", "quillsoft", "brindlelow" }));
    EXPECT_EQ (selector.getTargetIdentifiers(), juce::StringArray ({ "Quill", "Brindle" }));
    EXPECT_EQ (block.getTargetTable().getSelectedRow(), 0);
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillsoft");

    clickNamed (block, "Target Down Button");
    EXPECT_EQ (identifiersInOrder (selector), initial);

    // Soft before Bright, within Quill; and not past the first place.
    clickNamed (block, "Narrator Up Button");
    EXPECT_EQ (identifiersInOrder (selector), juce::StringArray ({ "brindlelow", "quillsoft", "quillbright" }));
    EXPECT_EQ (block.getNarratorTable().getSelectedRow(), 0);
    clickNamed (block, "Narrator Up Button");
    EXPECT_EQ (identifiersInOrder (selector), juce::StringArray ({ "brindlelow", "quillsoft", "quillbright" }));
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "quillsoft");
}

TEST (PupackTables, NormalModeUninstallDeletesAnInstalledCopyAndEmptiesTheSlot)
{
    SettingsPanelSession session (RunMode::normal);
    auto& selector = session.selector();
    // In normal mode installing copies the file into the append-data folder. Uninstalling deletes
    // that copy, unlike the referenced file in client mode.
    ASSERT_TRUE (selector.installPupackFile (session.makeLoosePackage ("ember-low.ppc", { "Ember", "Low" })));
    const auto copy = session.launch.appendData().getChildFile ("ember-low.ppc");
    ASSERT_TRUE (copy.existsAsFile());

    Page<TableViewForNormal> page (selector);
    auto& block = page.block;
    // Ember is listed at row 2, after the built-in targets Brindle and Quill.
    block.getTargetTable().selectRow (2); // Ember, listed after the built-in targets
    ASSERT_EQ (selector.getSelectedSlotIdentifier(), "emberlow");
    EXPECT_EQ (block.getNarratorTable().getNumRows(), 1);

    clickNamed (block, "Pupack Uninstall Button");
    EXPECT_FALSE (copy.exists());
    EXPECT_EQ (selector.getTargetIdentifiers(), juce::StringArray ({ "Brindle", "Quill" }));
    EXPECT_EQ (selector.getSelectedSlotIdentifier(), "");
    EXPECT_EQ (block.getTargetTable().getNumSelectedRows(), 0);
    EXPECT_FALSE (isShown (block, "Pupack Uninstall Button"));
}

// Install types 0 to 2 have text keys; 3 gives an empty string.
TEST (PupackTables, InstallTypeTexts)
{
    EXPECT_EQ (ambrel::NarratorTableModel::getInstallTypeText (0), "Pupack_Bundle");
    EXPECT_EQ (ambrel::NarratorTableModel::getInstallTypeText (1), "Pupack_Append");
    EXPECT_EQ (ambrel::NarratorTableModel::getInstallTypeText (2), "Pupack_Path");
    EXPECT_EQ (ambrel::NarratorTableModel::getInstallTypeText (3), "");
}

TEST (PupackTables, LayoutOfASmallBlock)
{
    SettingsPanelSession session (RunMode::develop);
    TableViewForDevelop block (session.selector());
    // At 400 x 100 the table keeps the top 70 pixels. The arrows sit at y 78 and end at 92, 8
    // pixels above the bottom. Up is at x 8, 20 wide, and Down at 44, 16 pixels after it. The
    // slider gets no height here.
    block.setSize (400, 100);

    EXPECT_EQ (block.getTable().getBounds(), juce::Rectangle<int> (0, 0, 400, 70));
    EXPECT_EQ (findNamed (block, "Pupack Up Button")->getBounds(), juce::Rectangle<int> (8, 78, 20, 14));
    EXPECT_EQ (findNamed (block, "Pupack Down Button")->getBounds(), juce::Rectangle<int> (44, 78, 20, 14));
    EXPECT_EQ (findNamed (block, "OffsetGainSlider")->getHeight(), 0);

    // Nothing left at all: every control gets an empty place.
    block.setSize (0, 0);
    for (auto* child : block.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty()) << child->getName();
}
