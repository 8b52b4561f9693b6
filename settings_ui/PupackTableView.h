#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class PupackTableModel;

// The package table: a click on the empty area below the rows clears the selection, and
// Ctrl+C copies the selected package's details.
class PupackTableView : public juce::TableListBox, public juce::KeyListener
{
public:
    PupackTableView (const juce::String& componentName, PupackTableModel& model);
    ~PupackTableView() override;

    void backgroundClicked (const juce::MouseEvent& event) override;

    using juce::TableListBox::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    PupackTableModel& tableModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PupackTableView)
};

} // namespace ambrel
