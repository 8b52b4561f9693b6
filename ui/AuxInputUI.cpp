/*
 * Builds the background-input panel from a white-tinted signal symbol over two centred labels and
 * stacks them top to bottom by golden-ratio shares of the panel's height. The device label shows a
 * translated no-routing text until updateInputName copies the audio service's input device name
 * into it. enablementChanged fades all three children together.
 */
#include "ui/AuxInputUI.h"

#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include "audio/ZephyneAudioService.h"

#include "BinaryData.h"

namespace ambrel
{

AuxInputUI::AuxInputUI (ZephyneAudioService& service)
    : audioService (service)
{
    symbolImage.setImage (embeddedImage (BinaryData::symbol_signal_png, BinaryData::symbol_signal_pngSize));
    symbolImage.setOverlayColour (skin::white);

    titleLabel.setText (TRANS ("MainUI_AUXInput"), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    deviceLabel.setText (TRANS ("AUXInput_NoInputRouting"), juce::dontSendNotification);
    deviceLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (deviceLabel);
    addAndMakeVisible (symbolImage);
    setBufferedToImage (true);
}

AuxInputUI::~AuxInputUI() = default;

void AuxInputUI::updateInputName()
{
    deviceLabel.setText (audioService.getInputDeviceName(), juce::dontSendNotification);
}

void AuxInputUI::enablementChanged()
{
    const float alpha = isEnabled() ? 1.0f : skin::disabledAlpha;
    for (auto* c : { static_cast<juce::Component*> (&symbolImage), static_cast<juce::Component*> (&titleLabel),
                     static_cast<juce::Component*> (&deviceLabel) })
        c->setAlpha (alpha);
    repaint();
}

void AuxInputUI::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    // jmin keeps the symbol inside the panel; it takes the major share of the height from the top.
    const int symbolHeight = juce::jmin (H, (int) (skin::goldenMajor * (float) H));
    fitDrawable (symbolImage, { 0, 0, W, symbolHeight });

    // The title gets the minor share of the height, truncated, then scaled by the minor share
    // again, and is capped by what the symbol leaves; the device label takes whatever remains
    // below.
    const int titleHeight = juce::jmin (H - symbolHeight,
                                        (int) ((float) (int) (skin::goldenMinor * (float) H) * skin::goldenMinor));
    titleLabel.setBounds (0, symbolHeight, W, titleHeight);
    setLabelFont (titleLabel, 0.6f * (float) titleHeight, true);

    deviceLabel.setBounds (0, symbolHeight + titleHeight, W, H - symbolHeight - titleHeight);
    // Fonts follow each label's height: sixty percent and bold for the title, thirty percent for
    // the device name.
    setLabelFont (deviceLabel, 0.3f * (float) deviceLabel.getHeight(), false);
}

} // namespace ambrel
