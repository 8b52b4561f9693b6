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

// The content height for a content width: the window keeps the design proportions.
int getWindowHeightForWidth (int width);

// The main UI's content within an area of that size: the default window's proportions, as large
// as fits, centred.
juce::Rectangle<float> getMainContentArea (float width, float height);

// The user area of the display flagged as main, else of the first display, else empty.
juce::Rectangle<int> getMainDisplayUserArea();
