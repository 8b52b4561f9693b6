/*
 * Forwards each warning to the framework's modal message box with a warning icon; a subclass can
 * replace showWarning.
 */
#include "services/PupackAlertPresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

void PupackAlertPresenter::showWarning (const juce::String& title, const juce::String& message,
                                        const juce::String& buttonText)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message, buttonText);
}

} // namespace ambrel
