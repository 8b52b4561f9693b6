#include "app/WindowAutoAdjuster.h"

#include "ui/WindowSizes.h"

namespace ambrel
{

namespace
{
juce::Rectangle<int> titleStrip (juce::Rectangle<int> bounds, int titleHeight)
{
    return { bounds.getX(), bounds.getY() - titleHeight, bounds.getWidth(),
             juce::jmin (bounds.getHeight(), titleHeight) };
}

// The band of a user area in which a title strip may lie, so the window below it stays inside.
juce::Rectangle<int> titleBand (juce::Rectangle<int> userArea, int titleHeight)
{
    const int bottom = userArea.getY() + juce::jmax (0, userArea.getHeight() - titleHeight);
    const int top = juce::jmin (userArea.getY() + titleHeight, bottom);
    return { userArea.getX(), top, userArea.getWidth(), bottom - top };
}

// A window manager that reports no frame leaves a title bar of height 0, which no area could
// contain or overlap: judge a one-pixel strip along the window's top edge instead.
int titleHeightOf (juce::Component& window)
{
    int top = 0;

    if (auto* peer = window.getPeer())
        if (auto frame = peer->getFrameSizeIfPresent())
            top = frame->getTop();

    return juce::jmax (1, top);
}
}

WindowAutoAdjuster::WindowAutoAdjuster (juce::ResizableWindow& watched)
    : window (&watched)
{
    startTimer (intervalMilliseconds);
}

WindowAutoAdjuster::~WindowAutoAdjuster() { stopTimer(); }

void WindowAutoAdjuster::timerCallback()
{
    if (window != nullptr && ! window->isKioskMode() && ! window->isFullScreen())
        keepWindowOnScreen();
}

void WindowAutoAdjuster::keepWindowOnScreen()
{
    if (window == nullptr)
        return;

    const auto bounds = window->getBounds();
    const auto position = positionOnScreen (
        bounds, titleHeightOf (*window), juce::Desktop::getInstance().getDisplays().displays, getMainDisplayUserArea());

    if (position != bounds.getPosition())
        window->setTopLeftPosition (position);
}

juce::Point<int> WindowAutoAdjuster::positionOnScreen (juce::Rectangle<int> bounds, int T,
                                                       const juce::Array<juce::Displays::Display>& displays,
                                                       juce::Rectangle<int> mainUserArea)
{
    const auto strip = titleStrip (bounds, T);

    for (const auto& display : displays)
        if (display.userArea.contains (strip))
            return bounds.getPosition();

    // Every display judges the strip where it was; the last move stands.
    const int x = bounds.getX(), y = bounds.getY();
    auto moved = bounds.getPosition();

    for (const auto& display : displays)
    {
        const auto total = display.totalArea;
        const auto user = display.userArea;

        if (! strip.intersects (total))
            continue;

        const auto band = titleBand (user, T);

        if (strip.intersects (band))
            continue;

        if (band.getY() >= strip.getBottom())
            moved = { x, band.getY() };
        else if (strip.getY() >= band.getBottom())
            moved = { x, user.getY() + T + juce::jmax (0, user.getHeight() - T) };
        else if (user.getX() < strip.getRight() && x >= user.getRight())
            moved = { x + user.getRight() - total.getRight(), y };
        else if (user.getX() >= strip.getRight())
            moved = { x + user.getX() - total.getX(), y };
    }

    const auto movedStrip = titleStrip (bounds.withPosition (moved), T);

    for (const auto& display : displays)
        if (movedStrip.intersects (display.userArea))
            return moved;

    return { mainUserArea.getX(), mainUserArea.getY() + T };
}

} // namespace ambrel
