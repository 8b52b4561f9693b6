#pragma once

#include "ui/SettingsButton.h"
#include "ui/Slice9.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The strip across the top of the main window: the logo on the left, the settings gear on the
// right and a thin line along the bottom edge.
class HeaderUI : public juce::Component
{
public:
    HeaderUI();
    ~HeaderUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    const juce::ImageButton& getSettingsButton() const noexcept { return settingsButton; }

private:
    juce::DrawableImage logoImage;
    SettingsButton settingsButton;
    Slice9 hairline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderUI)
};

} // namespace ambrel
