#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The gear that opens the settings panel: white, grey while hovered, darker while pressed.
// A click asks the UI host that is the owner's parent; without one it does nothing.
class SettingsButton : public juce::ImageButton
{
public:
    SettingsButton();

    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButton)
};

} // namespace ambrel
