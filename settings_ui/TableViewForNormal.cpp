/*
 * Builds the normal run mode's two tables: targets on top, and below them the narrators of the
 * selected slot's target. Each table has up and down arrows, and the shared uninstall button and
 * sliders sit under the narrators. refresh reloads both tables, selects the slot's target and
 * narrator, and shows the tuning controls only when both tables hold a selection. The arrows and
 * uninstall act through the view model, which is the source of every row.
 */
#include "settings_ui/TableViewForNormal.h"

#include "settings_ui/PupackTableLook.h"

#include "services/PupackSelectorViewModel.h"

namespace ambrel
{

TableViewForNormal::TableViewForNormal (PupackSelectorViewModel& model)
    : viewModel (model)
    , targetModel (model)
    , targetTable ("Pupack Target Table View", &targetModel)
    , narratorModel (model)
    , narratorTable ("Pupack Narrator Table View", &narratorModel)
    , tuning (model)
{
    // Both tables get the same row height and allow one selected row at a time.
    for (auto* table : std::initializer_list<juce::TableListBox*> { &targetTable, &narratorTable })
    {
        table->setRowHeight (pupacktable::rowHeight);
        table->setMultipleSelectionEnabled (false);
    }

    pupacktable::addColumn (targetTable.getHeader(), 1, "General_Target", 220);
    pupacktable::addColumn (narratorTable.getHeader(), narratorNameColumn, "General_Narrator", 220);
    pupacktable::addColumn (narratorTable.getHeader(), installTypeColumn, "Pupack_InstallType", 120);

    addAndMakeVisible (targetTable);
    addAndMakeVisible (narratorTable);

    for (auto* arrow : { &targetUpButton, &targetDownButton, &narratorUpButton, &narratorDownButton })
    {
        pupacktable::setUpArrowButton (*arrow);
        addAndMakeVisible (arrow);
    }

    tuning.addTo (*this);

    targetUpButton.onClick = [this] { moveTarget (-1); };
    targetDownButton.onClick = [this] { moveTarget (1); };
    narratorUpButton.onClick = [this] { moveNarrator (-1); };
    narratorDownButton.onClick = [this] { moveNarrator (1); };
    tuning.onUninstall = [this] { uninstallSelected(); };

    refresh();
}

void TableViewForNormal::moveTarget (int step)
{
    const int row = targetTable.getSelectedRow();
    const auto names = viewModel.getTargetIdentifiers();
    const auto& item = viewModel.findItem (viewModel.getSelectedSlotIdentifier());

    // Bounds are checked against the selected row: row 0 with step -1 or the last row with step 1
    // moves nothing.
    if (row < 0 || item.identifier.isEmpty() || row + step < 0 || row + step >= names.size())
        return;

    const auto target = item.getTarget();
    // The new place is found from the slot item's target, not from the row: with targets [A, B, C]
    // and item target B, step 1 passes (B, C).
    viewModel.moveTarget (target, names[names.indexOf (target) + step]);
}

void TableViewForNormal::moveNarrator (int step)
{
    const int row = narratorTable.getSelectedRow();
    const auto identifier = viewModel.getSelectedSlotIdentifier();
    // The narrator list is the slot's target's, and the rows of the narrator table are indexed
    // into it.
    const auto identifiers = viewModel.getNarratorIdentifiers (viewModel.findItem (identifier).getTarget());

    if (row < 0 || identifier.isEmpty() || row + step < 0 || row + step >= identifiers.size())
        return;

    // Exchanges the orders of the selected narrator's package and its neighbour in the given
    // direction.
    viewModel.swapItemOrder (identifiers[row], identifiers[row + step]);
}

void TableViewForNormal::uninstallSelected()
{
    // Only the target table's selection is checked before uninstalling the slot's package.
    if (targetTable.getNumSelectedRows() == 0)
        return;

    viewModel.uninstallPupack (viewModel.findItem (viewModel.getSelectedSlotIdentifier()).pupackInfo);

    pupacktable::deselectSelectedRows (narratorTable);
    pupacktable::deselectSelectedRows (targetTable);
}

void TableViewForNormal::refresh()
{
    targetTable.updateContent();

    {
        // The flag stays set only for this block, so selection changes caused by reloading the
        // narrator rows are not taken as a user's choice.
        const juce::ScopedValueSetter<bool> notAChoice (narratorModel.ignoreSelectionChanges, true);
        narratorTable.updateContent();
    }

    // Taken once: selecting rows below calls back into the view model.
    const auto& item = viewModel.findItem (viewModel.getSelectedSlotIdentifier());
    const auto identifier = item.identifier;
    const auto target = item.getTarget();

    const auto targets = viewModel.getTargetIdentifiers();

    if (! targets.isEmpty())
        targetTable.selectRow (targets.indexOf (target), false, true);

    const auto narrators = viewModel.getNarratorIdentifiers (target);

    // The narrator row is looked up among the narrators of the slot's own target, as taken above.
    if (! narrators.isEmpty())
        narratorTable.selectRow (narrators.indexOf (identifier), false, true);

    // Both tables need a selection, which covers a slot whose target or narrator no longer appears
    // in the lists.
    if (targetTable.getNumSelectedRows() > 0 && narratorTable.getNumSelectedRows() > 0)
        tuning.showFor (identifier);
    else
        tuning.hide();
}

void TableViewForNormal::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Each table and its button row share half the height: h = 600 gives 300 per half, tables 210
    // high and 90 left below each for its row of buttons and, under the narrators, the sliders.
    const int halfHeight = (int) ((float) h * 0.5f);
    const int topPart = juce::jmin (h, halfHeight);
    const int tableRaw = (int) ((float) halfHeight * 0.7f);
    const int b = pupacktable::buttonSizeFor (halfHeight);

    const int targetHeight = juce::jmin (topPart, tableRaw);
    targetTable.setBounds (0, 0, w, targetHeight);

    const int targetRow = juce::jmin (b, topPart - targetHeight);
    // The target row has only arrows; the uninstall button sits in the narrator row.
    pupacktable::layOutButtonRow (targetUpButton, targetDownButton, nullptr, targetHeight, w, b, targetRow);

    // For an odd height the lower half is the rounded-down half, so h = 601 leaves one pixel
    // unused.
    const int bottomPart = juce::jmin (halfHeight, h - topPart);
    const int narratorHeight = juce::jmin (tableRaw, bottomPart);
    narratorTable.setBounds (0, topPart, w, narratorHeight);

    const int narratorRow = juce::jmin (b, bottomPart - narratorHeight);
    const int rowY = topPart + narratorHeight;
    pupacktable::layOutButtonRow (narratorUpButton, narratorDownButton, &tuning.uninstallButton, rowY, w, b,
                                  narratorRow);

    tuning.layOutSliders (rowY + narratorRow, w,
                          (int) (0.8f * (float) juce::jmin (b, bottomPart - narratorHeight - narratorRow)));
}

} // namespace ambrel
