#pragma once

#include "settings_ui/NarratorTableModel.h"
#include "settings_ui/NarratorTableView.h"
#include "settings_ui/PupackTuningControls.h"
#include "settings_ui/TargetTableModel.h"
#include "settings_ui/TargetTableView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class PupackSelectorViewModel;

// The package lists of the normal run mode: the target characters above the narrators of the
// selected slot's target, each with arrows that move the selected entry one place, and the
// selected package's uninstall button and sliders.
class TableViewForNormal : public juce::Component
{
public:
    explicit TableViewForNormal (PupackSelectorViewModel& viewModel);

    // Selects the slot's target and narrator and shows or hides the controls that need both.
    void refresh();

    void resized() override;

    TargetTableView& getTargetTable() noexcept { return targetTable; }
    NarratorTableView& getNarratorTable() noexcept { return narratorTable; }

private:
    void moveTarget (int step);
    void moveNarrator (int step);
    void uninstallSelected();

    PupackSelectorViewModel& viewModel;
    TargetTableModel targetModel;
    TargetTableView targetTable;
    juce::ArrowButton targetUpButton { "Target Up Button", 0.75f, juce::Colours::white };
    juce::ArrowButton targetDownButton { "Target Down Button", 0.25f, juce::Colours::white };
    NarratorTableModel narratorModel;
    NarratorTableView narratorTable;
    juce::ArrowButton narratorUpButton { "Narrator Up Button", 0.75f, juce::Colours::white };
    juce::ArrowButton narratorDownButton { "Narrator Down Button", 0.25f, juce::Colours::white };
    PupackTuningControls tuning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableViewForNormal)
};

} // namespace ambrel
