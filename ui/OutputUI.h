#pragma once

#include "ui/LevelMeter.h"
#include "ui/LevelValueControl.h"
#include "ui/Slice9.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace ambrel
{

class ZephyneAudioService;

// The top-right panel: the mixer's output gain on a vertical slider with its percentage, the
// output level meter and the MUTE button of voice and background. Only the meter polls on a
// timer; the rest follows the main UI's refresh.
class OutputUI : public juce::Component
{
public:
    explicit OutputUI (ZephyneAudioService& audioService);
    ~OutputUI() override;

    // Pulls the output gain and the voice mute into the slider, the field and the button.
    void refresh();

    void resized() override;
    void paint (juce::Graphics&) override {}

    juce::Slider& getSlider() noexcept { return level.control; }
    juce::Label& getValueLabel() noexcept { return level.valueLabel; }
    juce::TextButton& getMuteButton() noexcept { return muteButton; }
    LevelMeter& getLevelMeter() noexcept { return levelMeter; }

private:
    ZephyneAudioService& audioService;
    Slice9 backgroundFrame;
    juce::Label titleLabel;
    LevelValueControl level;
    LevelMeter levelMeter;
    juce::TextButton muteButton;
    std::optional<bool> lastMuteState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputUI)
};

} // namespace ambrel
