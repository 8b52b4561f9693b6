/*
 * Builds the reverb panel and keeps it in step with the reverb processor, which it looks up afresh
 * through NodeProcessor at each use, so nothing here holds a processor between calls. Knob changes
 * and the main UI both go through refresh. refresh compares the level and program with what was
 * last shown, and updates the list, the picture and the ring only when one differs. A choice in
 * the list goes the other way: programChosen shows its picture, sets the processor's program and
 * then refreshes. paint draws the ring itself, sized from the knob's value within the box that
 * resized leaves for it.
 */
#include "ui/ReverbUI.h"

#include "ui/NodeProcessor.h"
#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include "audio/ReverbProcessor.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
constexpr int wetLevelIndex = 1;
}

ReverbUI::ReverbUI (const ZephyneAudioService& service)
    : audioService (service)
    , level (juce::Slider::RotaryHorizontalVerticalDrag,
             parameterOf<ReverbProcessor> (service, ProcessorType::Reverb, wetLevelIndex))
{
    // A drag on the knob takes the same path as a change from outside, so the ring and the value
    // label follow it.
    level.onChange = [this] { refresh(); };
    titleLabel.setText (TRANS ("MainUI_Space"), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    // One picture per program index; showProgramPicture wraps any index into these six.
    const std::array<std::pair<const char*, int>, 6> pictures { {
        { BinaryData::space_type_a_png, BinaryData::space_type_a_pngSize },
        { BinaryData::space_type_b_png, BinaryData::space_type_b_pngSize },
        { BinaryData::space_type_c_png, BinaryData::space_type_c_pngSize },
        { BinaryData::space_type_d_png, BinaryData::space_type_d_pngSize },
        { BinaryData::space_type_e_png, BinaryData::space_type_e_pngSize },
        { BinaryData::space_type_f_png, BinaryData::space_type_f_pngSize },
    } };
    for (size_t i = 0; i < pictures.size(); ++i)
        spacePictures[i] = embeddedImage (pictures[i].first, pictures[i].second);

    // Shown until a refresh finds a processor. lastProgram starts at -1, so a current program of 0
    // or above differs from it and replaces this picture.
    spacePicture.setImage (spacePictures[0]);
    spacePicture.setOverlayColour (skin::activeCyan);
    sizeRing.setImage (embeddedImage (BinaryData::space_size_ring_png, BinaryData::space_size_ring_pngSize));
    sizeRing.setOverlayColour (skin::activeCyan);

    spaceTypeDropDown.setComponentID ("ZPHStyle_SpaceTypeDropDown");
    spaceTypeDropDown.setJustificationType (juce::Justification::centred);
    spaceTypeDropDown.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    spaceTypeDropDown.setColour (juce::ComboBox::buttonColourId, skin::accentBlue);
    spaceTypeDropDown.setColour (juce::ComboBox::arrowColourId, skin::accentBlue);
    spaceTypeDropDown.setColour (juce::ComboBox::textColourId, skin::white);

    // With no reverb found, the list stays empty. Item IDs are index + 1 because a combo box item
    // may not have ID 0.
    if (const NodeProcessor<ReverbProcessor> reverb (service, ProcessorType::Reverb); reverb)
    {
        for (int i = 0; i < reverb->getNumPrograms(); ++i)
            spaceTypeDropDown.addItem (reverb->getProgramName (i), i + 1);
        // Selected without notification, and before onChange is set, so filling the list does not
        // send the program back to the processor.
        spaceTypeDropDown.setSelectedItemIndex (reverb->getCurrentProgram(), juce::dontSendNotification);
    }
    spaceTypeDropDown.onChange = [this] { programChosen(); };

    addAndMakeVisible (level.control);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (level.valueFrame);
    addAndMakeVisible (level.valueLabel);
    addAndMakeVisible (spacePicture);
    addAndMakeVisible (spaceTypeDropDown);
    setBufferedToImage (true);
}

ReverbUI::~ReverbUI() = default;

void ReverbUI::refresh()
{
    const NodeProcessor<ReverbProcessor> reverb (audioService, ProcessorType::Reverb);
    const auto value = level.readValue();
    if (! reverb || ! value.has_value())
        return;

    const int program = reverb->getCurrentProgram();
    // Most refreshes end here, so the buffered panel is not repainted when nothing moved.
    if (*value == level.getLastValue() && program == lastProgram)
        return;

    spaceTypeDropDown.setSelectedId (spaceTypeDropDown.getItemId (program), juce::dontSendNotification);

    // A program restored with the processor values changes the picture as a choice does.
    if (program != lastProgram)
        showProgramPicture (program);

    level.show (*value);
    repaint(); // the ring follows the level
    // Stored last, so the check above compares against what is now on show.
    lastProgram = program;
}

void ReverbUI::showProgramPicture (int index)
{
    const int count = (int) spacePictures.size();

    // Setting an image resizes the drawable to it; its place stays where the layout put it.
    const auto bounds = spacePicture.getBounds();
    // Example with six pictures: index -1, which getSelectedItemIndex gives with nothing selected,
    // becomes ((-1 % 6) + 6) % 6 = 5; index 7 becomes 1.
    spacePicture.setImage (spacePictures[(size_t) (((index % count) + count) % count)]);
    spacePicture.setBounds (bounds);
    repaint();
}

void ReverbUI::programChosen()
{
    const int index = spaceTypeDropDown.getSelectedItemIndex();
    showProgramPicture (index);

    if (const NodeProcessor<ReverbProcessor> reverb (audioService, ProcessorType::Reverb); reverb)
    {
        reverb->setCurrentProgram (index);
        // refresh sees the new program differ from lastProgram, shows its picture again and stores
        // it.
        refresh();
    }
}

juce::Rectangle<float> ReverbUI::getRingArea() const
{
    const double minimum = level.control.getMinimum(), maximum = level.control.getMaximum();
    // The ring spans 45% of its box at the knob's minimum and all of it at the maximum; halfway
    // gives 0.45 + 0.55 * 0.5 = 0.725 of the box.
    const float f = 0.45f + 0.55f * (float) ((level.control.getValue() - minimum) / (maximum - minimum));
    return ringBox.toFloat().withSizeKeepingCentre (f * (float) ringBox.getWidth(), f * (float) ringBox.getHeight());
}

void ReverbUI::paint (juce::Graphics& g)
{
    const auto area = getRingArea();
    // The area is empty before the first layout, while ringBox is still empty.
    if (! area.isEmpty())
        sizeRing.drawWithin (g, area, juce::RectanglePlacement::centred, sizeRing.getOpacity());
}

void ReverbUI::enablementChanged()
{
    const bool enabled = isEnabled();
    const float alpha = enabled ? 1.0f : skin::disabledAlpha;

    level.setEnabledLook (enabled);
    titleLabel.setEnabled (enabled);
    for (auto* c :
         { static_cast<juce::Component*> (&spacePicture), static_cast<juce::Component*> (&spaceTypeDropDown) })
    {
        c->setEnabled (enabled);
        c->setAlpha (alpha);
    }
    // The ring is not a child, so it gets no alpha from the component; its opacity is set here and
    // paint uses it.
    sizeRing.setOpacity (alpha);
    spaceTypeDropDown.setMouseCursor (controlCursor (enabled));
    repaint();
}

void ReverbUI::resized()
{
    const int W = getWidth(), H = getHeight();
    const int half = W / 2;

    // The right half holds the knob column; the left half stacks the picture, the ring and the
    // drop-down.
    level.layoutKnobColumn (titleLabel, { half, 0, W - half, H });

    const auto rows = LevelValueControl::knobRows (H);
    const int s = rows.knob + rows.title;
    // Picture and ring split s so that together they come to about s: with s = 262, pictureH = 161
    // and ringH = 100.
    const int pictureH = juce::jmin (H, (int) ((float) s * 1.618f / 2.618f));
    fitDrawable (spacePicture, { 0, 0, half, pictureH });

    const int ringH = juce::jmax (0, juce::jmin (H - pictureH, (int) ((float) s / 2.618f)));
    ringBox = { 0, pictureH, half, ringH };

    // Clamped so the stack never runs past H; the drop-down's height can come out as zero.
    const int dropDownH = juce::jmax (0, juce::jmin (H - pictureH - ringH, rows.value));
    spaceTypeDropDown.setBounds (LevelValueControl::valueBoxIn ({ 0, pictureH + ringH, half, dropDownH }));
}

} // namespace ambrel
