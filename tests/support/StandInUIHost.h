#pragma once
// Stands in for the main UI container, which lives in the application layer: skinned widgets
// find it among their parents for the UI scale, and the settings buttons ask it to open the
// settings panel.

#include "ui/UIHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace testsupport
{

// The default window on a 1920 x 1040 (or 1920 x 1080) display.
inline constexpr int defaultWindowWidth = 1344;
inline constexpr int defaultWindowHeight = 840;

class StandInUIHost : public juce::Component, public ambrel::UIHost
{
public:
    // Reports the scale of a window of this height against the design height of 1800.
    explicit StandInUIHost (int referenceHeight = defaultWindowHeight)
        : referenceHeight (referenceHeight)
    {
        setOpaque (true);
        setVisible (true); // as the real container is: hit tests start from a visible component
    }

    void showSettings (bool show) override
    {
        settingsRequests.push_back (show);
        settingsShown = show;

        // What the real container does with the overlay (build it, delete it), when a test wants it.
        if (onShowSettings)
            onShowSettings (show);
    }

    bool isSettingsShown() const override { return settingsShown; }
    int getUIReferenceHeight() const override { return referenceHeight; }

    // The main UI container's own fill, under every panel.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff030407)); }

    std::vector<bool> settingsRequests;
    std::function<void (bool)> onShowSettings;

private:
    int referenceHeight;
    bool settingsShown = false;
};

} // namespace testsupport
