#pragma once
// What a combo box offers, and a choice made in it as a user makes one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace testsupport
{

// Every item as "text=id", in order.
inline std::vector<juce::String> comboItems (const juce::ComboBox& box)
{
    std::vector<juce::String> result;
    for (int i = 0; i < box.getNumItems(); ++i)
        result.push_back (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return result;
}

// Selects the item with that text and tells the box's handler at once.
inline void chooseItem (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            return box.setSelectedItemIndex (i, juce::sendNotificationSync);
    ADD_FAILURE() << "no item " << text;
}

} // namespace testsupport
