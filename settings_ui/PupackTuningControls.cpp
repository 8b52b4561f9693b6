/*
 * Drives the uninstall button and the offset-gain and GV-coefficient sliders for whichever package
 * the selected slot holds. The constructor wires each control's handler, addTo puts them all into
 * a parent, and showFor or hide toggle them as the owning table's selection comes and goes.
 * showFor loads the sliders from the view model with asynchronous notification, so the values flow
 * back through offsetSliderChanged and coefficientSliderChanged. Those handlers write to the view
 * model under the slot's current identifier, not the one showFor was given.
 */
#include "settings_ui/PupackTuningControls.h"

#include "services/PupackSelectorViewModel.h"

namespace ambrel
{

namespace
{
void setUpLabel (juce::Label& label, juce::Slider& slider, const char* name, const char* textKey)
{
    label.setName (name);
    label.setText (TRANS (textKey), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    label.attachToComponent (&slider, true);
}

// A slider's room in a half of the row: 16 pixels and a fifth of the half for its label, then
// nine tenths of what is left.
juce::Rectangle<int> sliderInHalf (int x, int y, int half, int height)
{
    // The label gets 16 pixels plus a fifth of the half, capped at the half: for half = 200 that
    // is 16 + 40 = 56, leaving a slider 0.9 × 144 = 129 wide at x + 56; for half = 10 the cap
    // gives 10 and a slider of width 0.
    const int labelRoom = juce::jmin (half, 16 - (int) ((float) half * -0.2f));
    return { x + labelRoom, y, (int) ((float) (half - labelRoom) * 0.9f), height };
}
}

PupackTuningControls::PupackTuningControls (PupackSelectorViewModel& model)
    : viewModel (model)
{
    uninstallButton.setName ("Pupack Uninstall Button");
    uninstallButton.setButtonText (TRANS ("Pupack_Uninstall"));
    uninstallButton.onClick = [this]
    {
        if (onUninstall)
            onUninstall();
    };

    offsetSlider.setName ("OffsetGainSlider");
    offsetSlider.setTextValueSuffix ("dB");
    offsetSlider.setRange (-12.0, 12.0, (double) 0.1f);
    offsetSlider.onValueChange = [this] { offsetSliderChanged(); };
    setUpLabel (offsetLabel, offsetSlider, "OffsetGainLabel", "Offset Gain");

    coefficientSlider.setName ("CoefficientGVSlider");
    coefficientSlider.setRange (0.0, 1.0, (double) 0.01f);
    coefficientSlider.onValueChange = [this] { coefficientSliderChanged(); };
    setUpLabel (coefficientLabel, coefficientSlider, "CoefficientGVLabel", "GV Coefficient");
}

void PupackTuningControls::addTo (juce::Component& parent)
{
    parent.addAndMakeVisible (uninstallButton);
    parent.addAndMakeVisible (offsetSlider);
    parent.addAndMakeVisible (offsetLabel);
    parent.addAndMakeVisible (coefficientSlider);
    parent.addAndMakeVisible (coefficientLabel);
}

void PupackTuningControls::showFor (const juce::String& identifier)
{
    for (auto* c : std::initializer_list<juce::Component*> { &uninstallButton, &offsetSlider, &coefficientSlider })
    {
        c->setVisible (true);
        c->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    // The asynchronous notification means the handlers run later and read the selected slot
    // themselves, so a value that lands after the slot changed goes to the new slot's package or,
    // if the slot is empty, nowhere.
    offsetSlider.setValue (viewModel.getOffsetDecibel (identifier), juce::sendNotificationAsync);
    coefficientSlider.setValue (viewModel.getCoefficientGV (identifier), juce::sendNotificationAsync);
}

void PupackTuningControls::hide()
{
    // The attached labels follow their sliders.
    uninstallButton.setVisible (false);
    offsetSlider.setVisible (false);
    coefficientSlider.setVisible (false);
}

void PupackTuningControls::layOutSliders (int y, int width, int height)
{
    // The left half rounds down and the right half takes the rest: width 401 gives 200 on the left
    // and 201 on the right.
    const int leftHalf = juce::jmin (width, (int) ((float) width * 0.5f));
    offsetSlider.setBounds (sliderInHalf (0, y, leftHalf, height));
    coefficientSlider.setBounds (sliderInHalf (leftHalf, y, width - leftHalf, height));
}

void PupackTuningControls::offsetSliderChanged()
{
    // The slot is read at the time of the change, not captured when showFor ran.
    const auto identifier = viewModel.getSelectedSlotIdentifier();

    // A value that arrives after the slot was emptied belongs to no package.
    if (identifier.isEmpty())
        return;

    viewModel.setOffsetDecibel (identifier, (float) offsetSlider.getValue());
}

void PupackTuningControls::coefficientSliderChanged()
{
    const auto identifier = viewModel.getSelectedSlotIdentifier();

    if (identifier.isEmpty())
        return;

    viewModel.setCoefficientGV (identifier, (float) coefficientSlider.getValue());
}

} // namespace ambrel
