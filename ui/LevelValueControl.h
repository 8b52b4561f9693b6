#pragma once

#include "ui/ParameterSource.h"
#include "ui/Slice9.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace ambrel
{

// A level from 0 to 100 % bound to one normalised processor parameter: a knob or slider, and an
// editable value field in a small frame below it. Moving the control or typing a number sets
// the parameter; refresh pulls the parameter and changes the controls only when it moved since
// it was last shown. The owner adds the three children and lays them out.
class LevelValueControl
{
public:
    LevelValueControl (juce::Slider::SliderStyle style, ParameterSource source);

    juce::Slider control;
    Slice9 valueFrame;
    juce::Label valueLabel;

    // The owner's refresh, called after every change made through the control or the field.
    std::function<void()> onChange;

    // The parameter in percent, or nothing when there is no such parameter.
    std::optional<float> readValue() const;
    float getLastValue() const noexcept { return lastValue; }

    // Moves the control (and the field, unless it is being edited) to the value without
    // notification and remembers it.
    void show (float value);

    // Pulls the parameter; false when nothing changed.
    bool refresh();

    // Alpha, cursors and enablement of the three controls.
    void setEnabledLook (bool enabled);

    // A typed entry as a number: the digits up to the first other character, at most 10 of
    // them (the field accepts no more), 0 for none.
    static juce::int64 parseEntry (const juce::String& text);

    // The rows of a knob column of that height: the knob, the title under it, the value field.
    struct KnobRows
    {
        int knob, title, value;
    };
    static KnobRows knobRows (int height);

    // Lays out the knob, the title and the value field in a column.
    void layoutKnobColumn (juce::Label& title, juce::Rectangle<int> column);

    // The value field's frame and label share this box.
    void setValueBox (juce::Rectangle<int> box);

    // The box of a value field or drop-down within a row: 32 off each side, then 6 all round.
    static juce::Rectangle<int> valueBoxIn (juce::Rectangle<int> row);

private:
    ParameterSource parameter;
    float lastValue = -1.0f; // never a shown value, so the first refresh applies

    void valueChanged();
    void entryCommitted();
    juce::String shownText();

    JUCE_DECLARE_NON_COPYABLE (LevelValueControl)
};

} // namespace ambrel
