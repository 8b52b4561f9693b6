#pragma once

#include <juce_graphics/juce_graphics.h>

// The design canvas and the main window's default and minimum content sizes. The sizes follow
// the main display's user area (its area without panels); with no display at all that area is
// empty and the sizes are their lower limits.

int getDesignWidth();
int getDesignHeight();

int getDefaultWindowWidth();
int getDefaultWindowHeight();
int getMinimumWindowWidth();
int getMinimumWindowHeight();

// The same arithmetic for a given user area.
int getDefaultWindowWidth (juce::Rectangle<int> userArea);
int getDefaultWindowHeight (juce::Rectangle<int> userArea);
int getMinimumWindowWidth (juce::Rectangle<int> userArea);
int getMinimumWindowHeight (juce::Rectangle<int> userArea);

// The user area of the display flagged as main, else of the first display, else empty.
juce::Rectangle<int> getMainDisplayUserArea();
