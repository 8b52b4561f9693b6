/*
 * Lays a label over the left part of a skinned combo box. The combo box's component ID is switched
 * between two identifiers by whether the label has text, and that ID is the only signal the rest
 * of the skin gets of which text is shown. update records the combo box's selection and can call
 * onTargetChanged.
 */
#include "ui/VoiceModelComponent.h"

#include "ui/SkinPalette.h"

namespace ambrel
{

namespace
{
const juce::String showLabelID { "ZPHStyle_VoiceModelComboBox_ShowLabel" };
const juce::String hideLabelID { "ZPHStyle_VoiceModelComboBox_HideLabel" };
}

VoiceModelComponent::VoiceModelComponent()
{
    // Clicks on the label reach the combo box beneath it.
    overlayLabel.setInterceptsMouseClicks (false, true);

    // The starting ID matches the label's starting empty text.
    comboBox.setComponentID (showLabelID);
    // A transparent skin frame: only the text and the arrow show.
    comboBox.setColour (juce::ComboBox::buttonColourId, juce::Colour (0x00000000));
    comboBox.setColour (juce::ComboBox::textColourId, skin::white);
    comboBox.setColour (juce::ComboBox::arrowColourId, skin::accentBlue);
    setEmptyTexts();

    addAndMakeVisible (comboBox);
    addAndMakeVisible (overlayLabel);
}

VoiceModelComponent::~VoiceModelComponent() = default;

void VoiceModelComponent::setEmptyTexts()
{
    comboBox.setTextWhenNothingSelected (TRANS ("VoiceModel_NoTargetSelection"));
    comboBox.setTextWhenNoChoicesAvailable (TRANS ("VoiceModel_NoTarget"));
}

void VoiceModelComponent::update (const juce::String& text, juce::NotificationType notification)
{
    selectedId = comboBox.getSelectedId();
    setEmptyTexts();

    // The label and the combo box's own text are never shown together.
    comboBox.setComponentID (text.isNotEmpty() ? hideLabelID : showLabelID);
    // resized is called directly so the combo box lays out its text again under the new ID, even
    // though its size has not changed.
    comboBox.resized();

    if (overlayLabel.getText() != text)
        overlayLabel.setText (text, juce::dontSendNotification);

    // Any notification type other than dontSendNotification, asynchronous included, calls back
    // synchronously here.
    if (notification != juce::dontSendNotification && onTargetChanged)
        onTargetChanged();
}

void VoiceModelComponent::resized()
{
    const int h = getHeight();
    // The label covers the left 85%, for example 170 of 200, leaving the right part of the combo
    // box uncovered.
    overlayLabel.setBounds (0, 0, (int) (0.85f * (float) getWidth()), h);

    // The font is set only when its height actually changes; it is 90% of the component height.
    const auto font = overlayLabel.getFont().withHeight (0.9f * (float) h);
    if (font != overlayLabel.getFont())
        overlayLabel.setFont (font);

    comboBox.setBounds (getLocalBounds());
}

} // namespace ambrel
