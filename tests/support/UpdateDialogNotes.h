#pragma once
// The release notes an update dialog shows, as its text block holds them.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{

inline juce::TextEditor* notesOf (juce::Component& dialog)
{
    for (auto* child : dialog.getChildren())
        if (auto* text = dynamic_cast<juce::TextEditor*> (child))
            return text;
    return nullptr;
}

inline juce::String notesTextOf (juce::Component& dialog)
{
    const auto* notes = notesOf (dialog);
    return notes != nullptr ? notes->getText() : juce::String();
}

} // namespace testsupport
