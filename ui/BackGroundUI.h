#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class PngDecodesAhead;

// The window's background picture, stretched over the whole main UI below every panel.
// "BackGround" (sic): the class's name as it has always been spelt; keep it.
class BackGroundUI : public juce::Component
{
public:
    BackGroundUI();
    ~BackGroundUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Starts decoding the picture for a background of that size, before it exists.
    static void decodeAhead (PngDecodesAhead&, juce::Rectangle<int> size);

private:
    juce::Image picture; // the background at this component's size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackGroundUI)
};

} // namespace ambrel
