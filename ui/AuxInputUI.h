#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class ZephyneAudioService;

// The bottom-row panel of the background (AUX) input: a signal symbol, the title and the name
// of the input device. The main UI enables it only while a background input is routed.
class AuxInputUI : public juce::Component
{
public:
    explicit AuxInputUI (ZephyneAudioService& audioService);
    ~AuxInputUI() override;

    // The device label shows the audio service's input device name.
    void updateInputName();

    void enablementChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    ZephyneAudioService& audioService;
    juce::DrawableImage symbolImage;
    juce::Label titleLabel;
    juce::Label deviceLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxInputUI)
};

} // namespace ambrel
