#pragma once

#include "settings_ui/DeviceSelectorSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// Tick list of the current device's input or output channels. A tick changes the device
// manager's channel selection within the setup's limits.
class ChannelSelectorListBox : public juce::ListBox, private juce::ListBoxModel
{
public:
    enum Kind
    {
        audioInputType = 0,
        audioOutputType = 1
    };

    ChannelSelectorListBox (const DeviceSelectorSetup& setup, Kind kind, const juce::String& noItemsText);
    ~ChannelSelectorListBox() override;

    void refresh();

    // Row height times the rows (2 at least, as many as fit in maxHeight at most), plus outline.
    int getBestHeight (int maxHeight);

    // Switches one channel on or off within the limits; failures are not shown.
    void flipEnablement (int row);

    // The channel set after flipping one channel within [minNumber, maxNumber] active: at the
    // maximum, one channel goes off first (the lowest active one when the flipped channel lies
    // above it, else the highest).
    static void flipBit (juce::BigInteger& channels, int index, int minNumber, int maxNumber);

    const juce::StringArray& getItems() const noexcept { return items; }

    void paint (juce::Graphics& g) override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void returnKeyPressed (int row) override;

    bool isChannelEnabled (int row) const;
    int getTickX() const { return getRowHeight(); }

    const DeviceSelectorSetup setup;
    const Kind kind;
    const juce::String noItemsMessage;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
};

} // namespace ambrel
