#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The strip at the bottom of the settings panel in the normal run mode: the driver badge over
// its trademark line, right-aligned.
class InformationUI : public juce::Component
{
public:
    InformationUI();

    void paint (juce::Graphics&) override {}
    void resized() override;

    // 64 for the image row and 20 for the label row, plus 4 for each row.
    int getPreferredHeight() const;

private:
    juce::DrawableImage logo;
    juce::Label trademarkLine;
    juce::Array<juce::Component*> rows; // in display order

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InformationUI)
};

} // namespace ambrel
