#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

class ZephyneOSCReciever;

// The OSC receiver's settings page: the port and the address it listens on, and a button that
// connects or disconnects it. Built once per run and handed to every settings overlay, so its
// fields keep their state between openings. It shows the receiver's state after its own
// actions only. Message thread only.
class ZephyneOSCRecieverEditor : public juce::Component
{
public:
    explicit ZephyneOSCRecieverEditor (ZephyneOSCReciever& receiver);

    void updateStatus();
    void portTextChanged();
    void bindAddressTextChanged();
    void connectButtonClicked();

    void resized() override;

    // The port an edited text names, read like an integer up to the first non-digit (0 without
    // digits); a number too large for a port reads as 65536 rather than wrapping round.
    static int readPortNumber (const juce::String& text);

    static constexpr juce::uint32 connectedColour = 0xffff0000;
    static constexpr juce::uint32 disconnectedColour = 0xff008000;

private:
    ZephyneOSCReciever& receiver;

    juce::Label title;
    juce::Label portCaption;
    juce::Label portField;
    juce::Label bindAddressCaption;
    juce::Label bindAddressField;
    juce::TextButton connectButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephyneOSCRecieverEditor)
};

} // namespace ambrel
