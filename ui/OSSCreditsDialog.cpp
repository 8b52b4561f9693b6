/*
 * Builds the acknowledgements dialog as an alert window whose content is a read-only, scrolling
 * text editor holding the licence notices, followed by a spacer line and an OK button.
 * showOSSCreditsDialog opens it only through SingleAlertWindow's showIfNone.
 */
#include "ui/OSSCreditsDialog.h"

#include "ui/AcknowledgementsText.h"

namespace ambrel
{

OSSCreditsDialog::CreditsComp::CreditsComp (juce::AlertWindow& owner, const juce::String& text)
    : juce::TextEditor ({}, 0)
{
    // The window's text colour is copied only when one is set; otherwise the editor keeps its own.
    if (owner.isColourSpecified (juce::AlertWindow::textColourId))
        setColour (juce::TextEditor::textColourId, owner.findColour (juce::AlertWindow::textColourId));

    // Clearing background, outline and shadow lets the text sit directly on the alert box, like a
    // plain text block.
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);

    setReadOnly (true);
    setMultiLine (true, true);
    setCaretVisible (false);
    setScrollbarsShown (true);
    setWantsKeyboardFocus (false);
    setFont (owner.getLookAndFeel().getAlertWindowMessageFont());
    setText (text, false);
    // A fixed size; the scrollbars reach notices that don't fit.
    setSize (700, 400);
}

// setContent receives the editor and returns a reference to it, which is kept as content.
OSSCreditsDialog::OSSCreditsDialog()
    : SingleAlertWindow (TRANS ("CreditDlg_Title"), {}, juce::MessageBoxIconType::NoIcon)
    , content (setContent (std::make_unique<CreditsComp> (*this, juce::String (getAcknowledgementsText()))))
{
    // A small gap before the button.
    addTextBlock (" ");
    // Result 1, also triggered by the Return key.
    addButton (TRANS ("General_OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
}

void showOSSCreditsDialog() { OSSCreditsDialog::showIfNone(); }

} // namespace ambrel
