/*
 * Decides whether any display's user area can hold the main window at its minimum size, and shows
 * a start-up error when none can; tests can supply their own error box.
 */
#include "app/ScreenSizeCheck.h"

juce::Rectangle<int> largestUserArea (const juce::Array<juce::Rectangle<int>>& userAreas)
{
    int bestWidth = 0, bestHeight = 0;

    for (const auto& area : userAreas)
    {
        // With areas 1920x1080 then 2560x1000, the second is wider but not higher, so the result
        // stays 1920x1080.
        if (area.getWidth() > bestWidth && area.getHeight() > bestHeight)
        {
            bestWidth = area.getWidth();
            bestHeight = area.getHeight();
        }
    }

    // The rectangle sits at the origin; with no areas it is 0 by 0, which fails any positive
    // minimum.
    return { bestWidth, bestHeight };
}

bool checkScreenSize (int minimumWidth, int minimumHeight, const juce::Array<juce::Rectangle<int>>& userAreas,
                      const StartupErrorBox& showError)
{
    const auto best = largestUserArea (userAreas);

    if (best.getWidth() >= minimumWidth && best.getHeight() >= minimumHeight)
        return true;

    if (showError)
        showError (TRANS ("MSG_StartupError"), TRANS ("MSG_ScreenSizeTooSmall"), TRANS ("General_Close"));

    return false;
}

bool checkScreenSize (int minimumWidth, int minimumHeight)
{
    juce::Array<juce::Rectangle<int>> userAreas;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        userAreas.add (display.userArea);

    return checkScreenSize (
        minimumWidth, minimumHeight, userAreas,
        [] (const juce::String& title, const juce::String& message, const juce::String& button)
        { juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message, button); });
}
