#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The main window's size limits: its content keeps the design proportions, between a minimum
// that follows the display and the design canvas itself, with the native frame (left, top, right,
// bottom) and the menu bar added around it.
struct WindowSizeLimits
{
    int minimumWidth = 0, minimumHeight = 0, maximumWidth = 0, maximumHeight = 0;
    double aspectRatio = 0.0;

    // minimumContentWidth sets the minimum (its height is 1 / 1.6 of it); the aspect ratio is
    // that of the default content width with frame and menu bar.
    static WindowSizeLimits forContent (juce::BorderSize<int> frame, int menuBarHeight, int minimumContentWidth,
                                        int defaultContentWidth);

    // The minimum content width on a display: the minimum of the window sizes for its user
    // area, but never wider than the user area leaves room for beside the frame.
    static int minimumContentWidthOn (juce::Rectangle<int> userArea, juce::BorderSize<int> frame);

    // Installs the limits in the window's own constrainer.
    void applyTo (juce::ResizableWindow& window) const;
};

} // namespace ambrel
