#pragma once

#include "ui/SingleAlertWindow.h"

namespace ambrel
{

// The acknowledgements: the licence notices in a read-only, scrollable text.
class OSSCreditsDialog : public SingleAlertWindow<OSSCreditsDialog>
{
public:
    // Set up like the framework's text block of an alert window, but sized and scrollable.
    class CreditsComp : public juce::TextEditor
    {
    public:
        CreditsComp (juce::AlertWindow& owner, const juce::String& text);

    private:
        JUCE_DECLARE_NON_COPYABLE (CreditsComp)
    };

    OSSCreditsDialog();

    CreditsComp& getContent() noexcept { return content; }

private:
    CreditsComp& content;

    JUCE_DECLARE_NON_COPYABLE (OSSCreditsDialog)
};

// Runs an acknowledgements dialog modally unless one is showing already.
void showOSSCreditsDialog();

} // namespace ambrel
