#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ambrel
{

class PupackSelectorViewModel;

// The controls under a package table that act on the selected slot's package: the uninstall
// button and the offset-gain and GV-coefficient sliders with their labels. They are shown only
// while the table shows a selection. Message thread only.
class PupackTuningControls
{
public:
    explicit PupackTuningControls (PupackSelectorViewModel& viewModel);

    // Adds the uninstall button, then each slider followed by its label.
    void addTo (juce::Component& parent);

    // Shows the three with the package's values; the values come back through the sliders'
    // handlers a moment later and go to the audio service again.
    void showFor (const juce::String& identifier);
    void hide();

    // The sliders in the left and right halves of a row, each after its label's room.
    void layOutSliders (int y, int width, int height);

    void offsetSliderChanged();
    void coefficientSliderChanged();

    std::function<void()> onUninstall;

    juce::TextButton uninstallButton;
    juce::Label offsetLabel;
    juce::Slider offsetSlider;
    juce::Label coefficientLabel;
    juce::Slider coefficientSlider;

private:
    PupackSelectorViewModel& viewModel;

    JUCE_DECLARE_NON_COPYABLE (PupackTuningControls)
};

} // namespace ambrel
