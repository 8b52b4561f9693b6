#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class PupackSelectorViewModel;

// Column ids of the narrator table.
enum NarratorColumnId
{
    narratorNameColumn = 1,
    installTypeColumn = 2,
};

// The narrators of the target that the selected slot's package belongs to, with how each one's
// package was installed. Choosing a narrator puts its package into the selected slot.
class NarratorTableModel : public juce::TableListBoxModel
{
public:
    explicit NarratorTableModel (PupackSelectorViewModel& viewModel);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    // While set, a change of the table's selection is not the user's choice and is not applied
    // (a refresh that shortens the list drops a selected row).
    bool ignoreSelectionChanges = false;

    static juce::String getInstallTypeText (int installType);

private:
    juce::String getSlotTarget() const;
    juce::StringArray getNarratorIdentifiers() const;

    PupackSelectorViewModel& viewModel;

    JUCE_DECLARE_NON_COPYABLE (NarratorTableModel)
};

} // namespace ambrel
