/*
 * Derives a window's minimum and maximum size and its fixed aspect ratio from the frame, the menu
 * bar and content widths, then installs them on the window's constrainer.
 */
#include "app/WindowSizeLimits.h"

#include "ui/WindowSizes.h"

namespace ambrel
{

WindowSizeLimits WindowSizeLimits::forContent (juce::BorderSize<int> frame, int menuBarHeight, int minimumContentWidth,
                                               int defaultContentWidth)
{
    const int sides = frame.getLeftAndRight();
    const int topAndBottom = frame.getTopAndBottom() + menuBarHeight;

    WindowSizeLimits limits;
    limits.minimumWidth = sides + minimumContentWidth;
    limits.minimumHeight = topAndBottom + getWindowHeightForWidth (minimumContentWidth);
    // jmax keeps each maximum at least as large as its minimum, even when the display's minimum is
    // bigger than the design canvas.
    limits.maximumWidth = juce::jmax (limits.minimumWidth, sides + getDesignWidth());
    limits.maximumHeight = juce::jmax (limits.minimumHeight, topAndBottom + getDesignHeight());

    const int defaultContentHeight = getWindowHeightForWidth (defaultContentWidth);
    // With no frame or menu bar and a content height of width / 1.6, a default width of 1600 gives
    // a height of 1000 and a ratio of 1.6.
    const float ratio = (float) (sides + defaultContentWidth) / (float) (topAndBottom + defaultContentHeight);
    limits.aspectRatio = juce::jmax (0.0, (double) ratio);
    return limits;
}

int WindowSizeLimits::minimumContentWidthOn (juce::Rectangle<int> userArea, juce::BorderSize<int> frame)
{
    // Clamped at 0, so a frame wider than the user area gives no room rather than a negative
    // width.
    const int room = juce::jmax (0, userArea.getWidth() - frame.getLeftAndRight());
    return juce::jmin (getMinimumWindowWidth (userArea), room);
}

void WindowSizeLimits::applyTo (juce::ResizableWindow& window) const
{
    window.setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    window.getConstrainer()->setFixedAspectRatio (aspectRatio);
}

} // namespace ambrel
