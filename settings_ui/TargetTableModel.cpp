/*
 * Supplies the target table's rows from the view model's target identifiers, painting them with
 * the shared package-table look. A row selection that names a target different from the last
 * reported one puts that target's first narrator into the selected slot. Nothing changes when the
 * slot already holds a package of that target.
 */
#include "settings_ui/TargetTableModel.h"

#include "settings_ui/PupackTableLook.h"

#include "services/PupackSelectorViewModel.h"

namespace ambrel
{

TargetTableModel::TargetTableModel (PupackSelectorViewModel& model)
    : viewModel (model)
{
}

int TargetTableModel::getNumRows() { return viewModel.getTargetIdentifiers().size(); }

void TargetTableModel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    pupacktable::paintRowBackground (g, width, height, selected);
}

void TargetTableModel::paintCell (juce::Graphics& g, int row, int, int width, int height, bool)
{
    const auto names = viewModel.getTargetIdentifiers();

    // The list is fetched again here and can be shorter than the row count the table holds.
    if (row >= names.size())
        return;

    pupacktable::paintCellText (g, names[row], width, height);
}

void TargetTableModel::selectedRowsChanged (int lastRowSelected)
{
    const auto names = viewModel.getTargetIdentifiers();
    // StringArray's index operator gives an empty string out of range, as for -1 on deselection,
    // which is then not a new target and also clears lastTarget so reselecting the same target
    // counts again.
    const auto name = names[lastRowSelected];
    const bool newTarget = names.contains (name) && name != lastTarget;
    lastTarget = name;

    if (! newTarget)
        return;

    // A slot already on one of this target's narrators stays there: applying the first narrator
    // on the way would build an engine for nothing.
    const auto current = viewModel.getSelectedSlotIdentifier();

    if (current.isNotEmpty() && viewModel.findItem (current).getTarget() == name)
        return;

    // The view model's first narrator of the target is the one applied.
    const auto first = viewModel.getNarratorIdentifiers (name)[0];

    if (first != current)
        viewModel.setSlotIdentifier (viewModel.getSelectedSlot(), first);
}

} // namespace ambrel
