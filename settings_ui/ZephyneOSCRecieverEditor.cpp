/*
 * Shows and edits a ZephyneOSCReciever's listen port and bind address, and toggles its connection.
 * Each edit or click is applied to the receiver straight away. Then updateStatus copies the
 * receiver's port, address and connection state back into the controls, so a rejected edit is
 * replaced by the stored value. The receiver is held by reference and must outlive the editor.
 */
#include "settings_ui/ZephyneOSCRecieverEditor.h"

#include "settings_ui/SettingsPageGrid.h"

#include "services/ZephyneOSCReciever.h"

namespace ambrel
{

ZephyneOSCRecieverEditor::ZephyneOSCRecieverEditor (ZephyneOSCReciever& receiverToEdit)
    : receiver (receiverToEdit)
{
    SettingsPageGrid::setUpTitle (title, "SettingUI_OSCReceiver");
    SettingsPageGrid::setUpCaption (portCaption, "OSC_ListenPort");
    SettingsPageGrid::setUpField (portField, "Port Field");
    SettingsPageGrid::setUpCaption (bindAddressCaption, "OSC_BindAddress");
    SettingsPageGrid::setUpField (bindAddressField, "Bind Address Field");

    // One click edits; leaving the field keeps the edit.
    portField.setEditable (true, false, false);
    bindAddressField.setEditable (true, false, false);

    connectButton.setName ("Connect Button");
    connectButton.setButtonText (TRANS ("OSC_Connect"));

    // These callbacks capture this; they stay valid because the controls are members and are
    // destroyed with the editor.
    portField.onTextChange = [this] { portTextChanged(); };
    bindAddressField.onTextChange = [this] { bindAddressTextChanged(); };
    connectButton.onClick = [this] { connectButtonClicked(); };

    for (auto* child : std::initializer_list<juce::Component*> { &title, &portCaption, &portField, &bindAddressCaption,
                                                                 &bindAddressField, &connectButton })
        addAndMakeVisible (child);

    // Fills the fields and the button from the receiver, so the page is current before it is first
    // shown.
    updateStatus();
}

void ZephyneOSCRecieverEditor::updateStatus()
{
    // dontSendNotification stops these writes from firing onTextChange, which would otherwise call
    // portTextChanged or bindAddressTextChanged again from inside this method.
    portField.setText (juce::String (receiver.getPortNumber()), juce::dontSendNotification);
    bindAddressField.setText (receiver.getBindAddress(), juce::dontSendNotification);

    const bool connected = receiver.isConnected();
    // isConnected is read once, so the button's text and its colour always describe the same
    // state.
    connectButton.setButtonText (TRANS (connected ? "OSC_Connected" : "OSC_Connect"));
    connectButton.setColour (juce::TextButton::buttonColourId,
                             juce::Colour (connected ? connectedColour : disconnectedColour));
}

int ZephyneOSCRecieverEditor::readPortNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    // Leading whitespace is skipped and at most one sign is taken, so "  -5" reads as -5. Anything
    // after the digits is ignored, so "80ab" reads as 80.
    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    int value = 0;

    while (p.isDigit())
    {
        // Clamping at every digit keeps value at most 65536, so value * 10 + 9 never nears int
        // overflow. For "99999" the steps are 9, 99, 999, 9999, then min (65536, 99999) = 65536,
        // and later digits keep it there.
        value = juce::jmin (65536, value * 10 + (int) (p.getAndAdvance() - '0'));
    }

    return negative ? -value : value;
}

void ZephyneOSCRecieverEditor::portTextChanged()
{
    const int port = readPortNumber (portField.getText());

    // Anything but a port number leaves the receiver as it is; the field shows its port again.
    if (ZephyneOSCReciever::isValidPortNumber (port))
    {
        // A connected receiver has to move to the new port, so it reconnects. A disconnected one
        // only stores the port for its next connect.
        if (receiver.isConnected())
            receiver.setPortAndReconnect (port);
        else
            receiver.setPortNumber (port);
    }

    // Runs on both paths. After a rejected edit it writes the receiver's own port back into the
    // field.
    updateStatus();
}

void ZephyneOSCRecieverEditor::bindAddressTextChanged()
{
    // Trimmed so that surrounding spaces neither fail the check nor get stored.
    const auto address = bindAddressField.getText().trim();

    // Only a dotted IPv4 address is taken; anything else leaves the stored address.
    if (ZephyneOSCReciever::bindAddressOrDefault (address) == address)
    {
        // Reached only when bindAddressOrDefault hands the text back unchanged, which is what the
        // comparison above tests.
        receiver.setBindAddress (address);

        if (receiver.isConnected())
            receiver.connect(); // rebinds on the new address
    }

    updateStatus();
}

void ZephyneOSCRecieverEditor::connectButtonClicked()
{
    // Each click flips the connection. updateStatus then shows the real outcome, so a connect that
    // leaves isConnected false still shows the Connect text.
    if (receiver.isConnected())
        receiver.disconnect();
    else
        receiver.connect();

    updateStatus();
}

void ZephyneOSCRecieverEditor::resized()
{
    const auto grid = SettingsPageGrid::forSize (getWidth(), getHeight());
    title.setBounds (grid.title);
    portCaption.setBounds (grid.caption);

    // The field's share of the row holds the port, then the bind address with its caption.
    auto fields = grid.field;
    // Example: a field area 400 wide gives share 120. The port takes 120, the bind-address caption
    // the next 120, and the address field the remaining 160.
    const int share = (int) (0.3 * fields.getWidth());
    portField.setBounds (fields.removeFromLeft (share));
    bindAddressCaption.setBounds (fields.removeFromLeft (share));
    bindAddressField.setBounds (fields);
    connectButton.setBounds (grid.button);

    // Fonts are set after the bounds because their heights derive from them. A caption 40 high
    // gets a 20-pixel bold font, and a field 40 high gets a 16-pixel one.
    SettingsPageGrid::applyFonts (title, portCaption, portField);
    SettingsPageGrid::setBoldFontHeight (bindAddressCaption, 0.5f * (float) bindAddressCaption.getHeight());
    SettingsPageGrid::setBoldFontHeight (bindAddressField, 0.4f * (float) bindAddressField.getHeight());
}

} // namespace ambrel
