#pragma once

#include "ui/LevelValueControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// A bottom-row panel that sets one level of the audio graph with a knob: the knob, the title
// under it and the value as an editable percentage. No timer: the main UI refreshes it.
class LevelKnobPanel : public juce::Component
{
public:
    ~LevelKnobPanel() override;

    // Pulls the parameter into the knob and the field when it changed since last shown.
    void refresh();

    void enablementChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override {}

    juce::Slider& getKnob() noexcept { return level.control; }
    juce::Label& getValueLabel() noexcept { return level.valueLabel; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    Slice9& getValueFrame() noexcept { return level.valueFrame; }

protected:
    // dimTitle: the title fades with the controls while the panel is disabled.
    LevelKnobPanel (const juce::String& titleKey, ParameterSource source, bool dimTitle);

private:
    LevelValueControl level;
    juce::Label titleLabel;
    const bool dimTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelKnobPanel)
};

} // namespace ambrel
