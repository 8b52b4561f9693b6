#pragma once

#include "settings_ui/PupackTableModel.h"
#include "settings_ui/PupackTableView.h"
#include "settings_ui/PupackTuningControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class PupackSelectorViewModel;

// The package list of the client and develop run modes: one row per package in list order
// (every field as a column in the develop mode), arrows that move the selected package, its
// uninstall button and its two sliders. The table's selection mirrors the selected slot.
class TableViewForDevelop : public juce::Component
{
public:
    explicit TableViewForDevelop (PupackSelectorViewModel& viewModel);

    // Selects the slot's row and shows or hides the controls that need a selection.
    void refresh();

    void resized() override;

    PupackTableModel& getTableModel() noexcept { return tableModel; }
    PupackTableView& getTable() noexcept { return table; }

private:
    void moveSelected (int step);
    void uninstallSelected();

    PupackSelectorViewModel& viewModel;
    PupackTableModel tableModel;
    PupackTableView table;
    juce::ArrowButton upButton { "Pupack Up Button", 0.75f, juce::Colours::white };
    juce::ArrowButton downButton { "Pupack Down Button", 0.25f, juce::Colours::white };
    PupackTuningControls tuning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableViewForDevelop)
};

} // namespace ambrel
