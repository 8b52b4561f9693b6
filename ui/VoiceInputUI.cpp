/*
 * Builds the voice-input panel from a skinned frame, a title, a microphone symbol, a level meter
 * fed from the audio service's input meter, and a narrator label. The view model calls
 * pupackSelectorChanged, and only then does the narrator label follow the selected item. The
 * listener is added in the constructor and removed in the destructor, so the view model must
 * outlive the panel.
 */
#include "ui/VoiceInputUI.h"

#include "ui/MeterLevelSource.h"
#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include "BinaryData.h"

namespace ambrel
{

VoiceInputUI::VoiceInputUI (const ZephyneAudioService& audioService, PupackSelectorViewModel& model)
    : viewModel (model)
{
    titleLabel.setText (TRANS ("MainUI_VoiceInput"), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    setUpHudPanelFrame (backgroundFrame);
    narratorLabel.setText (TRANS ("General_Narrator"), juce::dontSendNotification);
    narratorLabel.setJustificationType (juce::Justification::centred);
    levelMeter.levelSource = MeterLevelSource (audioService, ProcessorType::InputMeter, levelMeter);
    micSymbol.setImage (embeddedImage (BinaryData::symbol_mic_png, BinaryData::symbol_mic_pngSize));
    // The symbol image is a mask, so it takes this colour.
    micSymbol.setOverlayColour (skin::hoverGrey);

    // The meter lies under the frame.
    addAndMakeVisible (levelMeter);
    addAndMakeVisible (backgroundFrame);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (micSymbol);
    addAndMakeVisible (narratorLabel);

    // The selection is shown once the voice-model panel has the view model rebuild its items.
    viewModel.addListener (this);
}

VoiceInputUI::~VoiceInputUI() { viewModel.removeListener (this); }

void VoiceInputUI::pupackSelectorChanged()
{
    // An item whose narrator is empty leaves the label showing the generic narrator title,
    // disabled.
    const auto& item = viewModel.findItem (viewModel.getSelectedSlotIdentifier());
    narratorLabel.setText (item.getNarrator(), juce::dontSendNotification);

    if (narratorLabel.getText().isNotEmpty())
    {
        narratorLabel.setEnabled (true);
    }
    else
    {
        narratorLabel.setText (TRANS ("General_Narrator"), juce::dontSendNotification);
        narratorLabel.setEnabled (false);
    }
}

void VoiceInputUI::resized()
{
    const auto area = hudPanelArea (getWidth(), getHeight());
    backgroundFrame.setBounds (area.frame);

    auto content = area.content;
    const int W2 = content.getWidth();
    // The title and narrator strips each take 15% of the content height, for example 30 of 200.
    const int stripH = (int) ((float) content.getHeight() * 0.15f);

    titleLabel.setBounds (content.removeFromTop (juce::jmin (content.getHeight(), stripH)));
    setLabelFont (titleLabel, 0.5f * (float) titleLabel.getHeight(), true);

    narratorLabel.setBounds (content.removeFromBottom (juce::jmin (content.getHeight(), stripH)).reduced (4));
    setLabelFont (narratorLabel, 0.5f * (float) narratorLabel.getHeight(), false);

    // The symbol is inset by 20% of the middle height on each side, for example 28 of 140. It is
    // fitted before the meter's column is cut off, so it is centred in the whole middle area.
    const int d = (int) ((double) content.getHeight() * 0.2);
    fitDrawable (micSymbol, content.reduced (d));
    // W2 was taken before the strips were removed, but removing rows from the top and bottom
    // leaves the width unchanged, so the meter gets a third of the full content width.
    levelMeter.setBounds (content.removeFromRight (W2 / 3).reduced (6));
}

} // namespace ambrel
