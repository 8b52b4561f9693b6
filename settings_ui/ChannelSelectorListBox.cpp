/*
 * Implements a tick list over the current audio device's channel names, with the list acting as
 * its own model. refresh copies the names from the device manager's current device, while every
 * paint and click reads the enabled state afresh from the manager's setup, so the ticks follow the
 * manager rather than a stored copy. A click left of the tick edge, a double-click or the return
 * key goes to flipEnablement, which edits a copy of the setup with flipBit and hands it back to
 * the manager.
 */
#include "settings_ui/ChannelSelectorListBox.h"

namespace ambrel
{

namespace
{
const juce::Colour emptyTextColour { 0xff808080 };
constexpr float emptyTextHeight = 13.0f;
// The tick box is 75% of the row height and the name font 60%: a 20-pixel row gets a 15-pixel box
// and a 12-pixel font.
constexpr float tickShare = 0.75f;
constexpr float nameShare = 0.6f;
constexpr int nameGap = 5;
} // namespace

ChannelSelectorListBox::ChannelSelectorListBox (const DeviceSelectorSetup& setupToUse, Kind kindToUse,
                                                const juce::String& noItemsText)
    : juce::ListBox ({}, nullptr)
    , setup (setupToUse)
    , kind (kindToUse)
    , noItemsMessage (noItemsText)
{
    // The base gets no model at construction and the list installs itself here.
    setModel (this);
    setOutlineThickness (1);
    refresh();
}

// The model is cleared first because the ListBoxModel base is destroyed before the ListBox base,
// which must not call into it.
ChannelSelectorListBox::~ChannelSelectorListBox() { setModel (nullptr); }

void ChannelSelectorListBox::refresh()
{
    // With no current device the list stays empty and paint shows noItemsMessage instead.
    items.clear();
    if (auto* device = setup.manager->getCurrentAudioDevice())
        items = kind == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

    // Makes the ListBox ask getNumRows again and rebuild its rows.
    updateContent();
    repaint();
}

int ChannelSelectorListBox::getNumRows() { return items.size(); }

int ChannelSelectorListBox::getBestHeight (int maxHeight)
{
    // At least 1, so the division below can never be by zero.
    const int rowHeight = juce::jmax (1, getRowHeight());
    // With 22-pixel rows, maxHeight 100 and 5 channels: 100 / 22 = 4, jlimit (2, 4, 5) = 4, so 88
    // + 2 = 90. An empty list still gets two rows of height.
    return rowHeight * juce::jlimit (2, juce::jmax (2, maxHeight / rowHeight), getNumRows())
           + getOutlineThickness() * 2;
}

bool ChannelSelectorListBox::isChannelEnabled (int row) const
{
    const auto config = setup.manager->getAudioDeviceSetup();
    // The row indexes the channel bit directly; a bit above the highest set one reads as off.
    return kind == audioInputType ? config.inputChannels[row] : config.outputChannels[row];
}

void ChannelSelectorListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    if (items.isEmpty())
    {
        g.setColour (emptyTextColour);
        g.setFont (emptyTextHeight);
        // Drawn in the upper half of the box only.
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

void ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // The list may ask for rows beyond the current names, for instance after a refresh.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    g.fillAll (findColour (juce::ListBox::backgroundColourId));

    const bool enabled = isChannelEnabled (row);
    // The tick edge sits one row height from the left, and the box is drawn just left of it.
    const int x = getTickX();
    const float tick = (float) height * tickShare;
    getLookAndFeel().drawTickBox (g, *this, (float) x - tick, ((float) height - tick) * 0.5f, tick, tick, enabled, true,
                                  true, false);

    // The name starts 5 pixels right of the tick edge.
    const juce::Rectangle<int> textArea (x + nameGap, 0, juce::jmax (0, width - x - nameGap), height);
    juce::AttributedString text (items[row]);
    // Channels that are off are drawn at 60% alpha.
    text.setColour (findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (enabled ? 1.0f : 0.6f));
    text.setFont ((float) height * nameShare);
    text.setJustification (juce::Justification::centredLeft);
    text.setWordWrap (juce::AttributedString::WordWrap::none);

    juce::TextLayout layout;
    layout.createLayout (text, (float) textArea.getWidth(), (float) textArea.getHeight());
    layout.draw (g, textArea.toFloat());
}

void ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);
    // Only a click in the tick area flips the channel; a click on the name just selects the row.
    if (e.x < getTickX())
        flipEnablement (row);
}

void ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { flipEnablement (row); }

void ChannelSelectorListBox::returnKeyPressed (int row) { flipEnablement (row); }

void ChannelSelectorListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // Leaving the default channels flag on would let the manager pick its own channels instead of
    // the edited bit set.
    auto config = setup.manager->getAudioDeviceSetup();
    if (kind == audioInputType)
    {
        config.useDefaultInputChannels = false;
        flipBit (config.inputChannels, row, setup.minNumInputChannels, setup.maxNumInputChannels);
    }
    else
    {
        config.useDefaultOutputChannels = false;
        flipBit (config.outputChannels, row, setup.minNumOutputChannels, setup.maxNumOutputChannels);
    }

    setup.manager->setAudioDeviceSetup (config, true);
}

void ChannelSelectorListBox::flipBit (juce::BigInteger& channels, int index, int minNumber, int maxNumber)
{
    // Counted before the flip; the limits apply to that count.
    const auto numActive = channels.countNumberOfSetBits();

    if (channels[index])
    {
        // A channel goes off only while more than the minimum remain: with a minimum of 1 and one
        // active channel, nothing changes.
        if (numActive > minNumber)
            channels.setBit (index, false);
        return;
    }

    if (numActive >= maxNumber)
    {
        // At the maximum, {0, 1} with a maximum of 2 and index 3 clears 0 (3 > 0) to give {1, 3};
        // {1, 2} with index 0 clears the highest bit, 2, to give {0, 1}.
        const auto firstActive = channels.findNextSetBit (0);
        channels.clearBit (index > firstActive ? firstActive : channels.getHighestBit());
    }
    channels.setBit (index, true);
}

} // namespace ambrel
