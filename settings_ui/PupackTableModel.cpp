/*
 * Serves the package list to a table, where row r is the view model's item at order r. Cells and
 * the copied detail text both take their strings from getCellText, one per column id. A selection
 * change puts the chosen package's identifier into the selected slot. Nothing is cached; every
 * call asks the view model.
 */
#include "settings_ui/PupackTableModel.h"

#include "settings_ui/PupackTableLook.h"

#include "services/PupackSelectorViewModel.h"

namespace ambrel
{

namespace
{
struct DetailLine
{
    const char* caption;
    int columnId;
};

// These set the order of the lines in the detail text. Each caption is paired with the column
// whose text follows it.
const DetailLine detailLines[] {
    { "Order: ", orderColumn },
    { "Identifier: ", identifierColumn },
    { "TargetIdentifier: ", targetIdentifierColumn },
    { "NarratorIdentifier: ", narratorIdentifierColumn },
    { "Target: ", targetColumn },
    { "Narrator: ", narratorColumn },
    { "FilePath: ", filePathColumn },
    { "Version: ", versionColumn },
    { "FormatVersion: ", formatVersionColumn },
    { "Title: ", titleColumn },
    { "Description: ", descriptionColumn },
    { "Pitch: ", pitchColumn },
    { "Gain: ", gainColumn },
};
}

PupackTableModel::PupackTableModel (PupackSelectorViewModel& model)
    : viewModel (model)
{
}

int PupackTableModel::getNumRows() { return viewModel.getNumItems(); }

void PupackTableModel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    pupacktable::paintRowBackground (g, width, height, selected);
}

void PupackTableModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // A row the view model no longer has is left unpainted.
    if (row >= getNumRows())
        return;

    pupacktable::paintCellText (g, getCellText (viewModel.findItemByOrder (row), columnId), width, height);
}

// Runs for every selection change, including ones made from code. It always writes the slot, even
// when the slot already holds that identifier.
void PupackTableModel::selectedRowsChanged (int lastRowSelected)
{
    // No row names the empty item, whose identifier empties the slot.
    viewModel.setSlotIdentifier (viewModel.getSelectedSlot(), viewModel.findItemByOrder (lastRowSelected).identifier);
}

juce::String PupackTableModel::getCellText (const PupackSelectorItem& item, int columnId)
{
    switch (columnId)
    {
        // The shown order is one-based: an item of order 0 shows "1".
        case orderColumn: return juce::String (item.order + 1);
        case identifierColumn: return item.identifier;
        case targetIdentifierColumn: return item.getTargetIdentifier();
        case narratorIdentifierColumn: return item.getNarratorIdentifier();
        case targetColumn: return item.getTarget();
        case narratorColumn: return item.getNarrator();
        case filePathColumn: return item.getFilePath();
        case versionColumn: return juce::String (item.getVersion());
        case formatVersionColumn: return juce::String (item.getFormatVersion());
        case titleColumn: return item.getTitle();
        case descriptionColumn: return item.getDescription();
        case pitchColumn: return juce::String (item.getPitch());
        // The gain column shows the item's volume.
        case gainColumn: return juce::String (item.getVolume());
        default: return {};
    }
}

juce::String PupackTableModel::getDetailText (int row) const
{
    const auto& item = viewModel.findItemByOrder (row);
    juce::String text;

    // Every line ends in a newline, the last one included, e.g. "Order: 1\n".
    for (const auto& line : detailLines)
        text << line.caption << getCellText (item, line.columnId) << "\n";

    return text;
}

} // namespace ambrel
