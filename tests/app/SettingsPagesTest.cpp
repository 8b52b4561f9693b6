// The OSC and recorder pages of the settings panel, on the real OSC receiver and audio service.
#include "settings_ui/AudioRecorderEditor.h"
#include "settings_ui/ZephyneOSCRecieverEditor.h"

#include "audio/ZephyneAudioService.h"
#include "services/ZephyneOSCReciever.h"

#include "tests/support/SettingsPanelSession.h"

using namespace testsupport;
using ambrel::ZephyneOSCReciever;
using ambrel::ZephyneOSCRecieverEditor;

namespace
{
// Binds a throwaway UDP socket on loopback to port 0, so the OS picks a free port, and returns
// that port. The socket is released when probe goes out of scope, so the port is free at return
// but nothing holds it for the caller.
int freePort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

// Builds a client-mode receiver on its own store, with the editor page on top of it. Each error
// report is collected into errors as "title|message", so tests can count reports and read them.
class OSCPageTest : public testing::Test
{
protected:
    OSCPageTest()
    {
        ZephyneOSCReciever::Environment environment;
        environment.runMode = RunMode::client;
        environment.store = &store;
        // The third argument of the error callback is ignored; only title and message are
        // recorded.
        environment.showError = [this] (const juce::String& title, const juce::String& message, const juce::String&)
        { errors.add (title + "|" + message); };
        receiver = std::make_unique<ZephyneOSCReciever> (environment);
        // The page is built from a reference to the receiver, so it is created after the receiver
        // and destroyed before it.
        page = std::make_unique<ZephyneOSCRecieverEditor> (*receiver);
        page->setSize (654, 69);
    }

    ~OSCPageTest() override
    {
        // Order matters: the page refers to the receiver, so the page goes first.
        page.reset();
        receiver.reset();
    }

    // As the user finishes an edit: the new text, then the field's change handler.
    void edit (const char* fieldName, const juce::String& text)
    {
        // setText with sendNotificationSync runs the label's change handler before returning, so
        // checks right after edit see its outcome. ASSERT_NE here only returns from edit, not from
        // the calling test.
        auto* field = findNamed<juce::Label> (*page, fieldName);
        ASSERT_NE (field, nullptr);
        field->setText (text, juce::sendNotificationSync);
    }

    juce::String fieldText (const char* fieldName) { return findNamed<juce::Label> (*page, fieldName)->getText(); }
    juce::Button& button() { return *findNamed<juce::Button> (*page, "Connect Button"); }

    // Returns -1 when the section or attribute is missing, so a port that was never saved cannot
    // pass for an expected one.
    int storedPort()
    {
        auto* section = store.getSection ("OSCSetup");
        return section != nullptr ? section->getIntAttribute ("PortNumber", -1) : -1;
    }

    ambrel::PropertiesFileManager store;
    juce::StringArray errors;
    std::unique_ptr<ZephyneOSCReciever> receiver;
    std::unique_ptr<ZephyneOSCRecieverEditor> page;
};
} // namespace

TEST_F (OSCPageTest, ThePortFieldTakesOnlyPortNumbers)
{
    struct Case
    {
        const char* text;
        int port; // 0: refused, the port stays 53800
    };

    // Accepted texts are 1 to 65535 after leading spaces and a plus sign, and trailing non-digits
    // are dropped ("123abc" gives 123). Zero, negatives, out-of-range values (including ones past
    // int's range), empty, blank and non-numeric texts are refused.
    const Case cases[] {
        { "53801", 53801 },  { "  8000", 8000 },
        { "+9000", 9000 },   { "123abc", 123 },
        { "1", 1 },          { "65535", 65535 },
        { "0", 0 },          { "65536", 0 },
        { "-1", 0 },         { "", 0 },
        { "abc", 0 },        { " ", 0 },
        { "4294967297", 0 }, { "99999999999999999999", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\"");
        // Each case starts from 53800, so a refused edit shows up as 53800 rather than whatever
        // the previous case left.
        receiver->setPortNumber (53800);
        edit ("Port Field", c.text);

        // For example "65536" has port 0, so the expected value is the unchanged 53800, in the
        // receiver, the store and the field.
        const int expected = c.port != 0 ? c.port : 53800;
        EXPECT_EQ (receiver->getPortNumber(), expected);
        EXPECT_EQ (storedPort(), expected);
        // The field is rewritten in canonical form: "  8000" reads back "8000", and a refused
        // "abc" reads back "53800".
        EXPECT_EQ (fieldText ("Port Field"), juce::String (expected));
        // Editing the port while disconnected never connects.
        EXPECT_FALSE (receiver->isConnected());
    }
}

TEST_F (OSCPageTest, EditingThePortWhileConnectedRebindsAndARefusedEditKeepsTheConnection)
{
    const int first = freePort();
    receiver->setPortNumber (first);
    // Refreshes the page from the receiver before the click, so the connect uses the new port.
    page->updateStatus();

    button().triggerClick();
    // Connecting finishes through the message loop, so messages are pumped before checking.
    pumpMessages();
    ASSERT_TRUE (receiver->isConnected());
    EXPECT_EQ (button().getButtonText(), "OSC_Connected");
    EXPECT_EQ (button().findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff0000));

    // The receiver now holds the first port, so the OS hands out a different one here.
    const int second = freePort();
    edit ("Port Field", juce::String (second));
    EXPECT_TRUE (receiver->isConnected());
    EXPECT_EQ (receiver->getPortNumber(), second);
    EXPECT_EQ (button().getButtonText(), "OSC_Connected");

    // The new port is the one held: the first one is free again.
    juce::DatagramSocket probe;
    // With reuse off, this bind only succeeds if the receiver has released the first port after
    // the rebind.
    probe.setEnablePortReuse (false);
    EXPECT_TRUE (probe.bindToPort (first, "127.0.0.1"));

    // 70000 is above 65535 and is refused: the connection and the port stay, and the field falls
    // back to the second port.
    edit ("Port Field", "70000");
    EXPECT_TRUE (receiver->isConnected());
    EXPECT_EQ (receiver->getPortNumber(), second);
    EXPECT_EQ (fieldText ("Port Field"), juce::String (second));

    button().triggerClick();
    pumpMessages();
    EXPECT_FALSE (receiver->isConnected());
    EXPECT_EQ (button().getButtonText(), "OSC_Connect");
    EXPECT_EQ (button().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff008000));
    // Neither the rebind nor the refused edit reported an error.
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (OSCPageTest, APortInUseLeavesThePageDisconnected)
{
    // The holder keeps the port bound without reuse for the whole test, so the receiver's bind on
    // it fails.
    juce::DatagramSocket holder;
    holder.setEnablePortReuse (false);
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    receiver->setPortNumber (holder.getBoundPort());

    button().triggerClick();
    pumpMessages();
    EXPECT_FALSE (receiver->isConnected());
    EXPECT_EQ (button().getButtonText(), "OSC_Connect");
    // A failed connect reports exactly one error and leaves the button offering to connect.
    EXPECT_EQ (errors.size(), 1);
}

TEST_F (OSCPageTest, TheBindAddressFieldTakesDottedAddressesOnly)
{
    EXPECT_EQ (fieldText ("Bind Address Field"), "127.0.0.1");

    // Surrounding spaces are trimmed before the address is checked, stored and shown.
    edit ("Bind Address Field", " 0.0.0.0 ");
    EXPECT_EQ (receiver->getBindAddress(), "0.0.0.0");
    EXPECT_EQ (store.getSection ("OSCSetup")->getStringAttribute ("BindAddress"), "0.0.0.0");
    EXPECT_EQ (fieldText ("Bind Address Field"), "0.0.0.0");

    // Only dotted IPv4 addresses are accepted: a host name, an octet above 255, empty text and an
    // IPv6 address are each refused, leaving the previous address in the receiver and the field.
    for (const char* refused : { "localhost", "256.1.1.1", "", "::1" })
    {
        edit ("Bind Address Field", refused);
        EXPECT_EQ (receiver->getBindAddress(), "0.0.0.0") << refused;
        EXPECT_EQ (fieldText ("Bind Address Field"), "0.0.0.0") << refused;
    }
}

TEST_F (OSCPageTest, LayoutKeepsTheGridAndSurvivesNoRoom)
{
    page->setSize (654, 69);
    // At 654 x 69 all three controls share one row, y 27 and height 27. The button ends flush with
    // the right edge: 568 + 86 = 654.
    EXPECT_EQ (findNamed (*page, "Port Field")->getBounds(), juce::Rectangle<int> (130, 27, 127, 27));
    EXPECT_EQ (findNamed (*page, "Bind Address Field")->getBounds(), juce::Rectangle<int> (384, 27, 171, 27));
    EXPECT_EQ (button().getBounds(), juce::Rectangle<int> (568, 27, 86, 27));

    // With no room at all, every child gets empty bounds.
    page->setSize (0, 0);
    for (auto* child : page->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());
}

TEST (RecorderPage, TheChosenFolderIsKeptExactlyAsChosen)
{
    ScopedHome home;
    ambrel::ZephyneAudioService service;
    ambrel::AudioRecorderEditor page (service);
    page.setSize (654, 69);

    auto folderText = [&page] { return findNamed<juce::Label> (page, "Folder Field")->getText(); };
    // The folder field shows the service's full recording path.
    EXPECT_EQ (folderText(), service.getRecordingDirectory().getFullPathName());
    // The line is the translation key followed by the generated file name in double quotes.
    EXPECT_EQ (findNamed<juce::Label> (page, "File Name Line")->getText(),
               "Recording_OutputFileName\"" + ambrel::ZephyneAudioService::createRecordingFileName() + "\"");

    // Characters a "legal file name" filter would drop or change stay in the path.
    const auto chosen = home.folder.getChildFile ("Takes: \"best\" <1> | what? *");
    // The chooser is replaced by a lambda, so Browse runs without a dialog. chosen is captured by
    // value.
    page.setFolderChooser ([chosen] { return chosen; });
    clickNamed (page, "Browse Button");
    EXPECT_EQ (service.getRecordingDirectory().getFullPathName(), chosen.getFullPathName());
    EXPECT_EQ (folderText(), chosen.getFullPathName());

    // A cancelled choice changes nothing.
    page.setFolderChooser ([] { return juce::File(); });
    // An empty juce::File from the chooser counts as cancelled, and the earlier choice stays.
    clickNamed (page, "Browse Button");
    EXPECT_EQ (service.getRecordingDirectory().getFullPathName(), chosen.getFullPathName());
}
