/*
 * Feeds a table of the narrators for the target of the selected slot's package. The identifiers
 * and names are asked of the view model afresh at each call and are not cached. Cells show the
 * narrator's name or a translated install type. A selection change writes the chosen narrator's
 * package identifier into the selected slot unless ignoreSelectionChanges is set.
 */
#include "settings_ui/NarratorTableModel.h"

#include "settings_ui/PupackTableLook.h"

#include "services/PupackSelectorViewModel.h"

namespace ambrel
{

NarratorTableModel::NarratorTableModel (PupackSelectorViewModel& model)
    : viewModel (model)
{
}

juce::String NarratorTableModel::getSlotTarget() const
{
    // The target of the package that currently fills the selected slot.
    return viewModel.findItem (viewModel.getSelectedSlotIdentifier()).getTarget();
}

juce::StringArray NarratorTableModel::getNarratorIdentifiers() const
{
    return viewModel.getNarratorIdentifiers (getSlotTarget());
}

int NarratorTableModel::getNumRows() { return getNarratorIdentifiers().size(); }

void NarratorTableModel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    pupacktable::paintRowBackground (g, width, height, selected);
}

juce::String NarratorTableModel::getInstallTypeText (int installType)
{
    switch (installType)
    {
        // Install types 0 to 2 map to translation keys; any other value shows an empty cell.
        case 0: return TRANS ("Pupack_Bundle");
        case 1: return TRANS ("Pupack_Append");
        case 2: return TRANS ("Pupack_Path");
        default: return {};
    }
}

void NarratorTableModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    const auto identifiers = getNarratorIdentifiers();

    // The list is read again here and may have shrunk since getNumRows.
    if (row >= identifiers.size())
        return;

    juce::String text;

    if (columnId == narratorNameColumn)
        text = viewModel.getNarratorNames (getSlotTarget())[row];
    else if (columnId == installTypeColumn)
        text = getInstallTypeText ((int) viewModel.findItem (identifiers[row]).getInstallType());

    pupacktable::paintCellText (g, text, width, height);
}

void NarratorTableModel::selectedRowsChanged (int lastRowSelected)
{
    if (ignoreSelectionChanges)
        return;

    // A lost selection (-1) names no package and empties the slot.
    const auto identifier = getNarratorIdentifiers()[lastRowSelected];

    // Reselecting the row already in the slot writes nothing.
    if (identifier != viewModel.getSelectedSlotIdentifier())
        viewModel.setSlotIdentifier (viewModel.getSelectedSlot(), identifier);
}

} // namespace ambrel
