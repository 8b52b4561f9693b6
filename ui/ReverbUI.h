#pragma once

#include "ui/LevelValueControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ambrel
{

class ZephyneAudioService;

// The reverb ("SPACE") panel: on the right the wet level as a knob with its percentage, on the
// left a picture of the chosen room type, a ring whose size follows the level, and the list of
// the reverb's programs. No timer: the main UI refreshes it.
class ReverbUI : public juce::Component
{
public:
    explicit ReverbUI (const ZephyneAudioService& audioService);
    ~ReverbUI() override;

    // Pulls the wet level and the program when either changed since last shown.
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;

    juce::Slider& getKnob() noexcept { return level.control; }
    juce::Label& getValueLabel() noexcept { return level.valueLabel; }
    juce::ComboBox& getSpaceTypeDropDown() noexcept { return spaceTypeDropDown; }
    const juce::DrawableImage& getSpacePicture() const noexcept { return spacePicture; }
    const juce::Image& getProgramPicture (int index) const { return spacePictures[(size_t) index]; }

    // Where paint puts the ring, in the panel's coordinates.
    juce::Rectangle<float> getRingArea() const;

private:
    const ZephyneAudioService& audioService;
    LevelValueControl level;
    juce::Label titleLabel;
    juce::DrawableImage spacePicture;
    juce::DrawableImage sizeRing; // drawn by paint, not a child
    juce::ComboBox spaceTypeDropDown;
    std::array<juce::Image, 6> spacePictures;
    juce::Rectangle<int> ringBox;
    int lastProgram = -1;

    void programChosen();
    void showProgramPicture (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbUI)
};

} // namespace ambrel
