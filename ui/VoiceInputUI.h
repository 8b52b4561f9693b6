#pragma once

#include "ui/LevelMeter.h"
#include "ui/Slice9.h"

#include "services/PupackSelectorViewModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class ZephyneAudioService;

// The input panel: a microphone, the voice input's level meter and the narrator whose voice the
// selected voice model expects. Nothing here can be changed; the narrator follows the
// selection, the meter polls on its own timer.
class VoiceInputUI : public juce::Component, public PupackSelectorViewModel::Listener
{
public:
    VoiceInputUI (const ZephyneAudioService& audioService, PupackSelectorViewModel& viewModel);
    ~VoiceInputUI() override;

    void pupackSelectorChanged() override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    const juce::Label& getNarratorLabel() const noexcept { return narratorLabel; }
    LevelMeter& getLevelMeter() noexcept { return levelMeter; }

private:
    PupackSelectorViewModel& viewModel;
    juce::Label titleLabel;
    juce::Label narratorLabel;
    LevelMeter levelMeter;
    juce::DrawableImage micSymbol;
    Slice9 backgroundFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceInputUI)
};

} // namespace ambrel
