/*
 * Wraps the package table so that a click on the empty background clears the selection and Ctrl+C
 * copies the selected row's details to the clipboard. It listens to its own key presses.
 */
#include "settings_ui/PupackTableView.h"

#include "settings_ui/PupackTableLook.h"
#include "settings_ui/PupackTableModel.h"

namespace ambrel
{

PupackTableView::PupackTableView (const juce::String& componentName, PupackTableModel& model)
    : juce::TableListBox (componentName, &model)
    , tableModel (model)
{
    // The table is its own key listener, and the destructor removes it again.
    addKeyListener (this);
}

PupackTableView::~PupackTableView() { removeKeyListener (this); }

void PupackTableView::backgroundClicked (const juce::MouseEvent&) { pupacktable::deselectSelectedRows (*this); }

bool PupackTableView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto code = key.getKeyCode();
    // A key code may arrive in either case. Only codes below 256 are case-folded.
    const bool isC = code == 'c'
                     || (code < 256 && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) == 'C');

    // Exactly Ctrl: no Shift, Alt or mouse button with it.
    if (! isC || key.getModifiers() != juce::ModifierKeys (juce::ModifierKeys::ctrlModifier))
        return false;

    juce::SystemClipboard::copyTextToClipboard (tableModel.getDetailText (getSelectedRow()));
    // Returning true stops the key press from being passed on to other listeners.
    return true;
}

} // namespace ambrel
