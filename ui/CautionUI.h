#pragma once

#include "ui/SettingsButton.h"

#include "services/ErrorMessageManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The caution-message service's display, over the whole main UI. An error darkens the window by
// half, shows the text in a red strip across the top and leaves only the settings gear usable;
// a notice shows the strip alone and lets every click through.
class CautionUI : public juce::Component, public ErrorMessageManager::Display
{
public:
    CautionUI();
    ~CautionUI() override;

    void showMessage (const juce::String& text, bool isError) override;
    void hideMessage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    const juce::ImageButton& getSettingsButton() const noexcept { return settingsButton; }

private:
    juce::Label messageLabel;
    SettingsButton settingsButton;
    float dimAlpha = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CautionUI)
};

} // namespace ambrel
