#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// Every 500 ms, brings a window whose native title bar has left the screens back to where it
// can be grabbed again. Kiosk and full-screen windows are left alone.
class WindowAutoAdjuster : public juce::Timer
{
public:
    static constexpr int intervalMilliseconds = 500;

    explicit WindowAutoAdjuster (juce::ResizableWindow& window);
    ~WindowAutoAdjuster() override;

    void timerCallback() override;
    void keepWindowOnScreen();

    // Where a window with these client bounds and a title bar titleHeight high above them should
    // go (its own position when it needs no move).
    static juce::Point<int> positionOnScreen (juce::Rectangle<int> bounds, int titleHeight,
                                              const juce::Array<juce::Displays::Display>& displays,
                                              juce::Rectangle<int> mainUserArea);

private:
    juce::Component::SafePointer<juce::ResizableWindow> window;

    JUCE_DECLARE_NON_COPYABLE (WindowAutoAdjuster)
};

} // namespace ambrel
