// The OSC receiver end to end: oscsend from the command line against the receiver on a free port.
#include "services/ZephyneOSCReciever.h"
#include "services/CommandID.h"
#include "services/CommandSink.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/RemoteControlSupport.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ambrel::PropertiesFileManager;
using ambrel::ZephyneOSCReciever;

namespace
{
class OSCReceiverTest : public testing::Test
{
protected:
    // Each receiver gets the fixture's store, sink and error list, and reads the store's stored
    // port and bind address when it is built, so a test must set the store's section before
    // calling this. The error callback keeps only title and message, joined by "|", so a test can
    // compare them as one string.
    std::unique_ptr<ZephyneOSCReciever> makeReceiver (RunMode mode = RunMode::client)
    {
        ZephyneOSCReciever::Environment environment;
        environment.runMode = mode;
        environment.store = &store;
        environment.showError = [this] (const juce::String& title, const juce::String& message, const juce::String&)
        { errors.add (title + "|" + message); };

        auto receiver = std::make_unique<ZephyneOSCReciever> (environment);
        receiver->setCommandInvoker (&sink);
        return receiver;
    }

    // Sends with oscsend and waits for the commands to arrive (or, for none, a while).
    std::vector<int> send (const char* host, int port, std::vector<std::string> message, size_t expected = 1)
    {
        sink.commands.clear();
        std::vector<std::string> command { "oscsend", host, std::to_string (port) };
        command.insert (command.end(), message.begin(), message.end());
        EXPECT_EQ (testsupport::run (command), 0);

        // With no command to wait for, a fixed 400 ms pump gives a stray command time to arrive
        // and be caught.
        if (expected == 0)
            testsupport::pump (400);
        else
            EXPECT_TRUE (testsupport::pumpUntil ("the commands oscsend's message brings",
                                                 [&] { return sink.commands.size() >= expected; }));

        // This extra 50 ms pump lets commands beyond the expected count land, so a surplus shows
        // up as a mismatch instead of slipping past.
        testsupport::pump (50);
        return sink.commands;
    }

    // Receivers live as locals in the test bodies and are destroyed before these members, so the
    // store is still there when a receiver writes to it on destruction.
    PropertiesFileManager store;
    testsupport::RecordingSink sink;
    juce::StringArray errors;
};

using Commands = std::vector<int>;
} // namespace

TEST_F (OSCReceiverTest, ExactAddressesBecomeCommandsAndEverythingElseDoesNothing)
{
    auto receiver = makeReceiver();
    const int port = testsupport::freeUdpPort();
    ASSERT_TRUE (receiver->setPortNumber (port));
    receiver->connect();
    ASSERT_TRUE (receiver->isConnected());

    struct Case
    {
        std::vector<std::string> message;
        Commands expected;
    };

    // The expected list's size is also the count send waits for; an empty list means a fixed wait
    // that should bring nothing. Only the address is matched: it must be upper case, and in these
    // cases one digit after "/VOICE" becomes that number, while "/VOICE10" and the bare "/VOICE"
    // bring nothing.
    const Case cases[] {
        { { "/VOICE3" }, { 3 } },
        { { "/VOICE3", "if", "7", "0.5" }, { 3 } }, // arguments are ignored
        { { "/VOICE3", "s", "hello" }, { 3 } },
        { { "/VOICE9" }, { 9 } },
        { { "/MUTEON" }, { CommandID::changeMuteOn } },
        { { "/MUTEOFF", "i", "1" }, { CommandID::changeMuteOff } },
        { { "/voice3" }, {} },
        { { "/VOICE10" }, {} },
        { { "/VOICE" }, {} },
        // A pattern is no address of a command.
        { { "/VOICE[1-3]" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message[0]);
        EXPECT_EQ (send ("127.0.0.1", port, c.message, c.expected.size()), c.expected);
    }

    // Datagrams that are no OSC at all are dropped without a message; the receiver carries on.
    {
        juce::DatagramSocket sender;
        // Each datagram is written as the string's length up to its first zero byte plus three
        // more bytes.
        for (const char* junk : { "garbage!", "/VOICE3", "/VOICE3\0\0\0\0\0\0,i\0\0" })
            sender.write ("127.0.0.1", port, junk, (int) std::strlen (junk) + 3);
        testsupport::pump (300);
    }
    // The malformed datagrams must not reach showError, and the receiver must still deliver the
    // next real message.
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_EQ (send ("127.0.0.1", port, { "/VOICE1" }), Commands { 1 });

    // Without a command sink, messages are dropped.
    receiver->setCommandInvoker (nullptr);
    EXPECT_EQ (send ("127.0.0.1", port, { "/VOICE1" }, 0), Commands {});
}

TEST_F (OSCReceiverTest, ListensOnLoopbackUnlessTheStoredAddressWidensIt)
{
    auto receiver = makeReceiver();
    const int port = testsupport::freeUdpPort();
    receiver->setPortNumber (port);
    EXPECT_EQ (receiver->getBindAddress(), "127.0.0.1");

    receiver->connect();
    ASSERT_TRUE (receiver->isConnected());
    EXPECT_EQ (send ("127.0.0.2", port, { "/VOICE2" }, 0), Commands {});
    EXPECT_EQ (send ("127.0.0.1", port, { "/VOICE2" }), Commands { 2 });

    // The new bind address takes effect only at the next connect, hence the disconnect and connect
    // that follow.
    receiver->setBindAddress ("0.0.0.0");
    receiver->disconnect();
    receiver->connect();
    ASSERT_TRUE (receiver->isConnected());
    EXPECT_EQ (send ("127.0.0.2", port, { "/VOICE2" }), Commands { 2 });

    // A new port while connected: the old one goes quiet.
    const int next = testsupport::freeUdpPort();
    receiver->setPortAndReconnect (next);
    ASSERT_TRUE (receiver->isConnected());
    EXPECT_EQ (send ("127.0.0.1", port, { "/VOICE4" }, 0), Commands {});
    EXPECT_EQ (send ("127.0.0.1", next, { "/VOICE4" }), Commands { 4 });

    EXPECT_FALSE (receiver->disconnect());
    EXPECT_EQ (send ("127.0.0.1", next, { "/VOICE4" }, 0), Commands {});
}

TEST_F (OSCReceiverTest, APortHeldByAnotherSocketShowsTheConnectionError)
{
    // The other socket allows address reuse, as the framework's sockets do by default.
    juce::DatagramSocket holder;
    // Port 0 lets the system pick a free port; the receiver is then pointed at that same port.
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const int port = holder.getBoundPort();

    auto receiver = makeReceiver();
    receiver->setPortNumber (port);
    receiver->connect();

    EXPECT_FALSE (receiver->isConnected());
    ASSERT_EQ (errors.size(), 1);
    // The message text is followed directly by the port number that failed.
    EXPECT_EQ (errors[0],
               TRANS ("OSC_ErrTitle_UDPConnection") + "|" + TRANS ("OSC_ErrMsg_UDPConnection") + juce::String (port));

    // The port stays stored.
    EXPECT_EQ (receiver->getPortNumber(), port);
}

TEST_F (OSCReceiverTest, TheNormalRunModeNeverListens)
{
    auto receiver = makeReceiver (RunMode::normal);
    const int port = testsupport::freeUdpPort();
    receiver->setPortNumber (port);
    receiver->connect();
    EXPECT_FALSE (receiver->isConnected());
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_EQ (send ("127.0.0.1", port, { "/VOICE1" }, 0), Commands {});
}

TEST_F (OSCReceiverTest, PortAndBindAddressAreCheckedStoredAndRead)
{
    // The test writes and reads the store's OSCSetup section directly to see what the receiver
    // reads and writes.
    const auto section = PropertiesFileManager::getSectionName (PropertiesFileManager::OSCSetup);

    struct Case
    {
        const char* stored; // null: no element
        int port;
        const char* address;
    };

    // In these cases a good section gives its own values. Any section with a port outside 1 to
    // 65535 or an address other than four dot-separated numbers from 0 to 255 gives the defaults:
    // port 53800 and 127.0.0.1.
    const Case cases[] {
        { nullptr, 53800, "127.0.0.1" },
        { "<OSCSETUP/>", 53800, "127.0.0.1" },
        { R"(<OSCSETUP PortNumber="9000" BindAddress="0.0.0.0"/>)", 9000, "0.0.0.0" },
        { R"(<OSCSETUP PortNumber="65535" BindAddress="192.168.10.20"/>)", 65535, "192.168.10.20" },
        { R"(<OSCSETUP PortNumber="0" BindAddress="localhost"/>)", 53800, "127.0.0.1" },
        { R"(<OSCSETUP PortNumber="70000" BindAddress="256.0.0.1"/>)", 53800, "127.0.0.1" },
        { R"(<OSCSETUP PortNumber="-1" BindAddress="::1"/>)", 53800, "127.0.0.1" },
        { R"(<OSCSETUP PortNumber="x" BindAddress=" 0.0.0.0"/>)", 53800, "127.0.0.1" },
        { R"(<OSCSETUP BindAddress="1.2.3"/>)", 53800, "127.0.0.1" },
        { R"(<OSCSETUP BindAddress="1.2.3.4.5"/>)", 53800, "127.0.0.1" },
        { R"(<OSCSETUP BindAddress="0.0.0.0; rm -rf ~"/>)", 53800, "127.0.0.1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "no element");
        // A null element clears the section, which is the "no element" case.
        store.setSection (section, c.stored != nullptr ? juce::parseXML (c.stored) : nullptr);

        auto receiver = makeReceiver();
        EXPECT_EQ (receiver->getPortNumber(), c.port);
        EXPECT_EQ (receiver->getBindAddress(), c.address);
        // Building a receiver only reads the settings; listening waits for connect.
        EXPECT_FALSE (receiver->isConnected());
    }

    // Ports outside 1 to 65535 are refused; a good one is written at once.
    auto receiver = makeReceiver();
    for (int port : { 0, -5, 65536 })
        EXPECT_FALSE (receiver->setPortNumber (port)) << port;
    // A port of 1 is accepted, so 1 is the lowest valid port.
    EXPECT_TRUE (receiver->setPortNumber (1));
    receiver->setBindAddress ("0.0.0.0");

    // The section was written by the two setters alone; nothing else ran to save it.
    const auto* element = store.getSection (section);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "OSCSETUP");
    EXPECT_EQ (element->getIntAttribute ("PortNumber"), 1);
    EXPECT_EQ (element->getStringAttribute ("BindAddress"), "0.0.0.0");

    // Written again when the settings are saved and when the receiver goes.
    store.setSection (section, nullptr);
    receiver->setBindAddress ("10.0.0.300");
    store.setSection (section, nullptr);
    receiver.reset();
    ASSERT_NE (store.getSection (section), nullptr);
    EXPECT_EQ (store.getSection (section)->getStringAttribute ("BindAddress"), "127.0.0.1");
}
