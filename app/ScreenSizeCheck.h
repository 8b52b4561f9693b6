#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The size that decides whether the main window fits: walking the user areas in order, an area
// replaces the best one only when it is both wider and higher.
juce::Rectangle<int> largestUserArea (const juce::Array<juce::Rectangle<int>>& userAreas);

// True when some display has room for a window of at least this size (frame and menu bar
// included); otherwise shows the start-up error, and answers false once it is closed.
bool checkScreenSize (int minimumWidth, int minimumHeight);

// The same for given user areas and a given way of showing the error (title, message, button).
using StartupErrorBox =
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& button)>;
bool checkScreenSize (int minimumWidth, int minimumHeight, const juce::Array<juce::Rectangle<int>>& userAreas,
                      const StartupErrorBox& showError);
