// Remote control against what any local program can send: malformed datagrams, addresses that
// are no UTF-8, and floods; the receiver in process, and the program itself under a flood.
#include "services/CommandID.h"
#include "services/ZephyneOSCReciever.h"

#include "tests/support/OscDatagrams.h"
#include "tests/support/RemoteControlProgram.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

using namespace testsupport;

namespace
{
// Bytes waiting in the receive queue of the UDP socket bound to 127.0.0.1:port; -1 when there is
// no such socket.
long waitingBytes (int port)
{
    std::ifstream table ("/proc/net/udp");
    std::string line;
    char local[32];
    std::snprintf (local, sizeof (local), "0100007F:%04X", port);
    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        std::string slot, address, remote, state, queues;
        if (fields >> slot >> address >> remote >> state >> queues && address == local)
            return std::stol (queues.substr (queues.find (':') + 1), nullptr, 16);
    }
    return -1;
}

bool drained (int port)
{
    return waitUntil ("the receiver to read every datagram", [port] { return waitingBytes (port) == 0; });
}

// Datagrams of every kind, from a fixed seed: commands, other addresses, addresses that are no
// UTF-8, malformed and cut-off messages, bundles and noise.
std::vector<std::string> flood (size_t count)
{
    std::mt19937 random (25);
    const std::string kinds[] = {
        oscMessage ("/VOICE1"),
        oscMessage ("/MUTEON", "i"),
        oscMessage ("/MUTEOFF", "sf"),
        oscMessage ("/VOICE[1-9]"),
        oscMessage ("/\xc0\xaf\xc0\xaf"),
        oscMessage ("/\xed\xa0\x80/\xff\xfe"),
        oscMessage ("/VOICE\xe2\x82"),
        oscMessage ("/VOICE3", "b").substr (0, 16),
        oscMessage ("#bundle") + std::string (8, '\0') + oscMessage ("/VOICE9"),
        "/VOICE4",
    };
    std::vector<std::string> datagrams;
    for (size_t i = 0; i < count; ++i)
    {
        if (random() % 8 == 0)
        {
            std::string noise (1 + random() % 96, '\0');
            for (auto& b : noise)
                b = char (random());
            datagrams.push_back (noise);
        }
        else
        {
            datagrams.push_back (kinds[random() % std::size (kinds)]);
        }
    }
    return datagrams;
}

void sendDatagram (juce::DatagramSocket& socket, int port, const std::string& datagram)
{
    socket.write ("127.0.0.1", port, datagram.data(), (int) datagram.size());
}
} // namespace

// While the message thread is busy, a flood only ever leaves one command waiting: the latest.
// Nothing queues up behind it, and nothing malformed gets through.
TEST (RemoteControlInputs, AFloodLeavesOnlyTheLatestCommandWaiting)
{
    ambrel::PropertiesFileManager store;
    ambrel::ZephyneOSCReciever::Environment environment;
    environment.runMode = RunMode::client;
    environment.store = &store;
    environment.showError = [] (const juce::String&, const juce::String&, const juce::String&) {};
    ambrel::ZephyneOSCReciever receiver (environment);
    RecordingSink sink;
    receiver.setCommandInvoker (&sink);

    const int port = freeUdpPort();
    ASSERT_TRUE (receiver.setPortNumber (port));
    receiver.connect();
    ASSERT_TRUE (receiver.isConnected());

    // The message loop does not run while the datagrams arrive, as when the program is busy.
    juce::DatagramSocket sender;
    for (const auto& datagram : flood (20000))
        sendDatagram (sender, port, datagram);
    ASSERT_TRUE (drained (port));
    sendDatagram (sender, port, oscMessage ("/VOICE7", "i"));
    ASSERT_TRUE (drained (port));

    ASSERT_TRUE (pumpUntil ("the waiting command", [&] { return ! sink.commands.empty(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (sink.commands, std::vector<int> { 7 });

    // Malformed datagrams on their own: none acts, and the receiver goes on.
    sink.commands.clear();
    for (const auto& datagram : flood (5000))
        if (datagram.size() % 4 != 0 || datagram.front() != '/' || datagram.find ('\xc0') != std::string::npos
            || datagram.find ('\xed') != std::string::npos)
            sendDatagram (sender, port, datagram);
    ASSERT_TRUE (drained (port));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (sink.commands.empty());

    sendDatagram (sender, port, oscMessage ("/MUTEOFF"));
    ASSERT_TRUE (pumpUntil ("the command after the malformed ones", [&] { return ! sink.commands.empty(); }));
    EXPECT_EQ (sink.commands, std::vector<int> { CommandID::changeMuteOff });
}

// The program in the client mode with its receiver connected, flooded with 50,000 datagrams of
// every kind: it keeps working, obeys the command sent after the flood, and quits cleanly.
TEST (RemoteControlInputs, AfterAFloodTheProgramObeysAndQuits)
{
    ClientModeProgram program;
    ASSERT_TRUE (program.isReady());
    ASSERT_TRUE (program.start()) << program.parlune->output();
    auto& parlune = *program.parlune;
    const int port = program.port;
    ASSERT_TRUE (connectFromOscPage (program.machine.x, program.window, port));

    juce::DatagramSocket sender;
    for (const auto& datagram : flood (50000))
        sendDatagram (sender, port, datagram);
    ASSERT_TRUE (drained (port));
    sendDatagram (sender, port, oscMessage ("/VOICE2"));
    ASSERT_TRUE (drained (port));

    const auto quitRequested = juce::Time::getMillisecondCounter();
    parlune.signal (SIGTERM);
    EXPECT_EQ (parlune.waitForExit (generousMs), 0) << parlune.output();
    std::cout << "quit " << juce::Time::getMillisecondCounter() - quitRequested << " ms after the flood\n";

    auto saved = readSettingsSections (program.machine.settings());
    ASSERT_NE (saved["PupackSelectorSlotForDevelop"], nullptr);
    auto* slotA = saved["PupackSelectorSlotForDevelop"]->getChildByName ("SLOT_A");
    ASSERT_NE (slotA, nullptr);
    EXPECT_EQ (slotA->getStringAttribute ("Identifier"), "brindlelow");
}
