#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// What the widgets, the commands and the settings overlay need of the main UI container. The
// container lives in the application layer above them and implements this; tests use a
// stand-in.
class UIHost
{
public:
    virtual ~UIHost() = default;

    // Opens a new settings overlay (replacing one already open) or closes the open one.
    virtual void showSettings (bool show) = 0;

    // The overlay exists and is visible.
    virtual bool isSettingsShown() const = 0;

    // The height that skinned drawing scales by, against the design height of 1800.
    virtual int getUIReferenceHeight() const = 0;

    // The nearest ancestor of the component (not the component itself) that is a host, or null.
    static UIHost* findAbove (const juce::Component& component);

    // The component's direct parent when that is a host, else null.
    static UIHost* parentOf (const juce::Component& component);
};

} // namespace ambrel
