#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PupackSelectorItem;

namespace ambrel
{

class PupackSelectorViewModel;

// Column ids of the package table; 12 is not used.
enum PupackColumnId
{
    orderColumn = 1,
    identifierColumn = 2,
    targetIdentifierColumn = 3,
    narratorIdentifierColumn = 4,
    targetColumn = 5,
    narratorColumn = 6,
    filePathColumn = 7,
    versionColumn = 8,
    formatVersionColumn = 9,
    titleColumn = 10,
    descriptionColumn = 11,
    pitchColumn = 13,
    gainColumn = 14,
};

// The rows of the package table of the client and develop run modes: row r is the package
// numbered r. Choosing a row puts its package into the selected slot.
class PupackTableModel : public juce::TableListBoxModel
{
public:
    explicit PupackTableModel (PupackSelectorViewModel& viewModel);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    // The details of the package numbered row (the empty item's without one), a line each, as
    // Ctrl+C copies them.
    juce::String getDetailText (int row) const;

    // Empty for a column id the table does not have.
    static juce::String getCellText (const PupackSelectorItem& item, int columnId);

private:
    PupackSelectorViewModel& viewModel;

    JUCE_DECLARE_NON_COPYABLE (PupackTableModel)
};

} // namespace ambrel
