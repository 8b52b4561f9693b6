/*
 * Builds the package table for the client and develop run modes, with arrows below it that reorder
 * the selected package and the shared tuning controls. Rows follow the view model's order, so row
 * n is the item whose order is n. The arrows, uninstall and refresh act through the view model,
 * and refresh brings the table's selection and the controls' visibility back in line with the
 * selected slot.
 */
#include "settings_ui/TableViewForDevelop.h"

#include "settings_ui/PupackTableLook.h"

#include "services/PupackSelectorViewModel.h"

namespace ambrel
{

namespace
{
struct Column
{
    int id;
    const char* key;
    int width;
};

// Each entry is a column id, the translation key of its heading and its starting width in pixels.
const Column clientColumns[] {
    { orderColumn, "Pupack_Order", 60 },
    { targetColumn, "General_Target", 120 },
    { narratorColumn, "General_Narrator", 120 },
    { filePathColumn, "Pupack_FilePath", 300 },
};

// Added after the client's in the develop run mode.
const Column developColumns[] {
    { versionColumn, "Pupack_Version", 60 },
    { formatVersionColumn, "Pupack_FormatVersion", 60 },
    { identifierColumn, "Pupack_Identifier", 120 },
    { targetIdentifierColumn, "Pupack_TargetIdentifier", 120 },
    { narratorIdentifierColumn, "Pupack_NarratorIdentifier", 120 },
    { titleColumn, "Pupack_Title", 120 },
    { descriptionColumn, "Pupack_Description", 220 },
    { pitchColumn, "Pupack_Pitch", 60 },
    { gainColumn, "Pupack_Gain", 60 },
};
}

TableViewForDevelop::TableViewForDevelop (PupackSelectorViewModel& model)
    : viewModel (model)
    , tableModel (model)
    , table ("Pupack Table View", tableModel)
    , tuning (model)
{
    table.setMultipleSelectionEnabled (false);
    table.setRowHeight (pupacktable::rowHeight);

    auto& header = table.getHeader();

    for (const auto& column : clientColumns)
        pupacktable::addColumn (header, column.id, column.key, column.width);

    // The develop columns come only in the develop run mode; the client mode shows the first four.
    if (viewModel.getRunMode() == RunMode::develop)
        for (const auto& column : developColumns)
            pupacktable::addColumn (header, column.id, column.key, column.width);

    addAndMakeVisible (table);

    for (auto* arrow : { &upButton, &downButton })
    {
        pupacktable::setUpArrowButton (*arrow);
        addAndMakeVisible (arrow);
    }

    tuning.addTo (*this);

    upButton.onClick = [this] { moveSelected (-1); };
    downButton.onClick = [this] { moveSelected (1); };
    tuning.onUninstall = [this] { uninstallSelected(); };

    // Runs last so the first layout already shows the slot's row and the controls that go with it.
    refresh();
}

void TableViewForDevelop::moveSelected (int step)
{
    const int row = table.getSelectedRow();
    const int other = row + step;

    // Nothing moves past either end of the list, nor without a selection.
    if (row < 0 || other < 0 || other >= tableModel.getNumRows())
        return;

    // The row numbers are taken as item orders, so the swap exchanges the two items at those
    // orders by their identifiers.
    viewModel.swapItemOrder (viewModel.findItemByOrder (row).identifier, viewModel.findItemByOrder (other).identifier);
}

void TableViewForDevelop::uninstallSelected()
{
    if (table.getNumSelectedRows() == 0)
        return;

    // The package comes from the selected slot, not from the selected row.
    viewModel.uninstallPupack (viewModel.findItem (viewModel.getSelectedSlotIdentifier()).pupackInfo);

    // Also after a refused uninstall: the selection, and with it the slot, is cleared.
    pupacktable::deselectSelectedRows (table);
}

void TableViewForDevelop::refresh()
{
    table.updateContent();

    // Selects the row at the slot's item order, scrolling to it and deselecting any other row.
    if (viewModel.getNumItems() > 0)
        table.selectRow (viewModel.findItem (viewModel.getSelectedSlotIdentifier()).order, false, true);

    // The controls show only when a row ended up selected after the step above.
    if (table.getNumSelectedRows() > 0)
        tuning.showFor (viewModel.getSelectedSlotIdentifier());
    else
        tuning.hide();
}

void TableViewForDevelop::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The table takes 0.7 of the height; for h = 400 that is 280, and the button row and slider
    // row share the last 120, each capped at the button size.
    const int t = (int) ((float) h * 0.7f);
    const int tableHeight = juce::jmin (h, t);
    table.setBounds (0, 0, w, tableHeight);

    const int b = pupacktable::buttonSizeFor (t);
    const int rowHeight = juce::jmin (b, h - tableHeight);
    pupacktable::layOutButtonRow (upButton, downButton, &tuning.uninstallButton, tableHeight, w, b, rowHeight);

    const int sliderY = tableHeight + rowHeight;
    // The sliders take 0.8 of whatever height is left after the button row, up to one button size.
    tuning.layOutSliders (sliderY, w, (int) (0.8f * (float) juce::jmin (b, h - tableHeight - rowHeight)));
}

} // namespace ambrel
