/*
 * Turns a LevelValueControl into a knob column with a title. A change made through the knob or the
 * field re-pulls the parameter. Enablement fades the controls, and the title too when asked.
 * Layout is handed to the control's knob-column split.
 */
#include "ui/LevelKnobPanel.h"

#include "ui/SkinPalette.h"

namespace ambrel
{

LevelKnobPanel::LevelKnobPanel (const juce::String& titleKey, ParameterSource source, bool dimTitleWhenDisabled)
    : level (juce::Slider::RotaryHorizontalVerticalDrag, std::move (source))
    , dimTitle (dimTitleWhenDisabled)
{
    // After a user change, refresh re-reads the parameter, so the remembered last value matches
    // what the user set and the next outside refresh does not redo it.
    level.onChange = [this] { refresh(); };

    titleLabel.setText (juce::translate (titleKey), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (level.control);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (level.valueFrame);
    addAndMakeVisible (level.valueLabel);
    setBufferedToImage (true);
}

LevelKnobPanel::~LevelKnobPanel() = default;

void LevelKnobPanel::refresh() { level.refresh(); }

void LevelKnobPanel::enablementChanged()
{
    const bool enabled = isEnabled();
    level.setEnabledLook (enabled);
    titleLabel.setEnabled (enabled);
    if (dimTitle)
        titleLabel.setAlpha (enabled ? 1.0f : skin::disabledAlpha);
    // The panel is buffered to an image, so the new alpha only shows once it is repainted.
    repaint();
}

void LevelKnobPanel::resized() { level.layoutKnobColumn (titleLabel, getLocalBounds()); }

} // namespace ambrel
