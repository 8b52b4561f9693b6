#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class PupackSelectorViewModel;

// The target characters of the normal run mode, one row each in display order. Choosing a
// target puts its first narrator's package into the selected slot, unless the slot already
// holds a package of that target.
class TargetTableModel : public juce::TableListBoxModel
{
public:
    explicit TargetTableModel (PupackSelectorViewModel& viewModel);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    PupackSelectorViewModel& viewModel;
    juce::String lastTarget; // the target row reported last

    JUCE_DECLARE_NON_COPYABLE (TargetTableModel)
};

} // namespace ambrel
