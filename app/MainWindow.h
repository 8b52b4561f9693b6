#pragma once

#include "app/WindowAutoAdjuster.h"
#include "platform/StartupTrace.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class MainComponent;

namespace ambrel
{

// The only top-level window. Sizes itself from the main display, refuses to start on screens too
// small for its minimum, keeps the design proportions while resized, shrinks itself onto a
// smaller display, and saves the settings whenever another window becomes active. Its content,
// MainComponent, creates the services once the screen check has passed.
class MainWindow : public juce::DocumentWindow, public WindowAutoAdjuster
{
public:
    MainWindow (const juce::String& name, juce::PropertiesFile* userSettings);
    ~MainWindow() override;

    // The limits for the display the window was last found on.
    void updateSizeLimits();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void moved() override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    // False when the screen check failed: the window stays hidden and a quit is on its way.
    bool isStarted() const noexcept { return currentDisplay.has_value(); }

    MainComponent* getMainComponent() const;

private:
    juce::BorderSize<int> getFrame() const;
    int getMenuBarHeightInWindow();
    static const juce::Displays::Display* displayAt (juce::Point<int> point);

    // A copy: the framework rebuilds its display list when displays come and go.
    std::optional<juce::Displays::Display> currentDisplay;
    bool wasActive = false;
    std::optional<platform::StartupPhase> firstPaint; // while the first paint runs
    bool painted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

} // namespace ambrel
