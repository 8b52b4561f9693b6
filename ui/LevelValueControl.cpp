/*
 * Keeps a slider and an editable label in step with one normalised parameter, which it maps
 * linearly onto the slider's 0 to 100 range. Dragging goes through valueChanged to the parameter
 * and then to onChange. Typing goes through entryCommitted to the slider, and from there along the
 * same path. refresh reads the parameter back and calls show only when it differs from lastValue.
 * Static helpers split a knob column into rows and place the value box.
 */
#include "ui/LevelValueControl.h"

#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ambrel
{

namespace
{
constexpr int maximumEntryDigits = 10;
}

LevelValueControl::LevelValueControl (juce::Slider::SliderStyle style, ParameterSource source)
    : parameter (std::move (source))
{
    // Whole percents: dragged and typed values round to the step of 1.
    control.setRange (0.0, 100.0, 1.0);
    control.setTextValueSuffix ("%");
    control.setSliderStyle (style);
    control.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    control.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    control.onValueChange = [this] { valueChanged(); };

    setUpValueFrame (valueFrame);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setEditable (true, false, false);
    valueLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    valueLabel.onEditorShow = [this]
    {
        // The editor exists only while the label is being edited, so it is fetched each time one
        // is shown.
        if (auto* editor = valueLabel.getCurrentTextEditor())
        {
            if (editor->getJustificationType() != juce::Justification::centred)
                editor->setJustification (juce::Justification::centred);
            // Only digits, at most 10 of them, so parseEntry never meets a sign or a decimal point
            // from the editor.
            editor->setInputRestrictions (maximumEntryDigits, "0123456789");
        }
    };
    valueLabel.onTextChange = [this] { entryCommitted(); };
}

std::optional<float> LevelValueControl::readValue() const
{
    // The source may be empty or may return null; in both cases there is nothing to read or write.
    auto* p = parameter ? parameter() : nullptr;
    if (p == nullptr)
        return std::nullopt;

    const auto minimum = (float) control.getMinimum();
    // A normalised 0.37 becomes 37 on the 0 to 100 control.
    return minimum + p->getValue() * ((float) control.getMaximum() - minimum);
}

void LevelValueControl::show (float value)
{
    // Without notification, showing a value never writes it back to the parameter or calls
    // onChange.
    control.setValue (value, juce::dontSendNotification);
    if (! valueLabel.isBeingEdited())
        valueLabel.setText (shownText(), juce::dontSendNotification);
    lastValue = value;
}

bool LevelValueControl::refresh()
{
    const auto value = readValue();
    // The comparison is exact, so any change in the parameter gets shown.
    if (! value.has_value() || *value == lastValue)
        return false;

    show (*value);
    return true;
}

void LevelValueControl::valueChanged()
{
    auto* p = parameter ? parameter() : nullptr;
    if (p == nullptr)
        return;

    const auto minimum = (float) control.getMinimum();
    // The inverse of readValue: the slider at 25 sets the parameter to 0.25.
    p->setValue (((float) control.getValue() - minimum) / ((float) control.getMaximum() - minimum));

    if (onChange)
        onChange();
}

void LevelValueControl::entryCommitted()
{
    // The control clamps to its range and rounds to its step; moving it sets the parameter.
    control.setValue ((double) parseEntry (valueLabel.getText()), juce::sendNotificationSync);

    if (onChange)
        onChange();

    // Replaces what was typed with the control's rounded text and suffix, so "150" reads "100%".
    if (! valueLabel.isBeingEdited())
        valueLabel.setText (shownText(), juce::dontSendNotification);
}

juce::int64 LevelValueControl::parseEntry (const juce::String& text)
{
    // Ten digits fit in 64 bits with room to spare; the control clamps what is too large.
    juce::int64 value = 0;
    int digits = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && digits < maximumEntryDigits; ++p, ++digits)
    {
        const auto c = *p;
        // Parsing stops at the first non-digit, so "42x7" gives 42 and an empty text gives 0.
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }

    return value;
}

juce::String LevelValueControl::shownText() { return control.getTextFromValue (control.getValue()); }

void LevelValueControl::setEnabledLook (bool enabled)
{
    const float alpha = enabled ? 1.0f : skin::disabledAlpha;

    for (auto* c : { static_cast<juce::Component*> (&control), static_cast<juce::Component*> (&valueLabel),
                     static_cast<juce::Component*> (&valueFrame) })
    {
        c->setEnabled (enabled);
        c->setAlpha (alpha);
    }

    control.setMouseCursor (controlCursor (enabled));
    valueLabel.setMouseCursor (controlCursor (enabled));
}

LevelValueControl::KnobRows LevelValueControl::knobRows (int height)
{
    const auto H = (float) height;
    KnobRows rows {};
    // Each row is clamped to what the rows above leave, so the three never add up to more than the
    // height and none is negative.
    rows.knob = juce::jmin (height, (int) (H * skin::goldenMajor));
    const int t = (int) (H * skin::goldenMinor);
    rows.title = juce::jmax (0, juce::jmin (height - rows.knob, (int) ((float) t * skin::goldenMinor)));
    rows.value = juce::jmax (0, juce::jmin (height - rows.knob - rows.title, (int) ((float) t * skin::goldenMajor)));
    return rows;
}

juce::Rectangle<int> LevelValueControl::valueBoxIn (juce::Rectangle<int> row)
{
    // A row 200 by 40 at x 0 gives a box at x 38 that is 124 by 28.
    row.removeFromLeft (juce::jmin (row.getWidth(), 32));
    row.removeFromRight (juce::jmin (row.getWidth(), 32));
    return row.reduced (6);
}

void LevelValueControl::setValueBox (juce::Rectangle<int> box)
{
    valueFrame.setBounds (box);
    valueLabel.setBounds (box);
    // The label's font is half the box height, for example 14 in a 28-pixel box.
    setLabelFont (valueLabel, 0.5f * (float) box.getHeight(), false);
}

void LevelValueControl::layoutKnobColumn (juce::Label& title, juce::Rectangle<int> column)
{
    const int x = column.getX(), y = column.getY(), W = column.getWidth();
    const auto rows = knobRows (column.getHeight());

    // The knob gets its row less 12 on every side; below 24 pixels it collapses to zero size.
    control.setBounds (x + 12, y + 12, juce::jmax (0, W - 24), juce::jmax (0, rows.knob - 24));

    title.setBounds (x, y + rows.knob, W, rows.title);
    // The title font is 0.6 of its row's height.
    setLabelFont (title, 0.6f * (float) rows.title, true);

    setValueBox (valueBoxIn ({ x, y + rows.knob + rows.title, W, rows.value }));
}

} // namespace ambrel
