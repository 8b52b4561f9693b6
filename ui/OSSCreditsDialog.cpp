#include "ui/OSSCreditsDialog.h"

#include "ui/AcknowledgementsText.h"

namespace ambrel
{

namespace
{
OSSCreditsDialog* showingDialog = nullptr;
}

OSSCreditsDialog::CreditsComp::CreditsComp (juce::AlertWindow& owner, const juce::String& text)
    : juce::TextEditor ({}, 0)
{
    if (owner.isColourSpecified (juce::AlertWindow::textColourId))
        setColour (juce::TextEditor::textColourId, owner.findColour (juce::AlertWindow::textColourId));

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
    setSize (700, 400);
}

OSSCreditsDialog::OSSCreditsDialog()
    : juce::AlertWindow (TRANS ("CreditDlg_Title"), {}, juce::MessageBoxIconType::NoIcon)
    , content (std::make_unique<CreditsComp> (*this, juce::String (getAcknowledgementsText())))
{
    addCustomComponent (content.get());

    // A small gap before the button.
    addTextBlock (" ");
    addButton (TRANS ("General_OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));

    showingDialog = this;
}

OSSCreditsDialog::~OSSCreditsDialog()
{
    if (showingDialog == this)
        showingDialog = nullptr;

    removeCustomComponent (0);
}

bool OSSCreditsDialog::isShowing() noexcept { return showingDialog != nullptr; }

void showOSSCreditsDialog()
{
    if (OSSCreditsDialog::isShowing())
        return;

    OSSCreditsDialog dialog;
    dialog.runModalLoop();
}

} // namespace ambrel
