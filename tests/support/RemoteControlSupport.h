#pragma once
// Remote control in tests: a command sink that records what arrives, free UDP ports, and the
// receive queue of the receiver's socket.

#include "services/CommandSink.h"

#include "tests/support/Waiting.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport
{

class RecordingSink : public ambrel::CommandSink
{
public:
    bool performCommand (int commandID) override
    {
        commands.push_back (commandID);
        return true;
    }

    std::vector<int> commands;
};

inline int freeUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

inline bool isUdpPortTaken (int port)
{
    juce::DatagramSocket probe;
    probe.setEnablePortReuse (false);
    return ! probe.bindToPort (port, "127.0.0.1");
}

// Bytes waiting in the receive queue of the UDP socket bound to 127.0.0.1:port; -1 when there is
// no such socket.
inline long waitingBytes (int port)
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

// The receiver has read every datagram sent to the port so far.
inline ::testing::AssertionResult drained (int port)
{
    return waitUntil ("the receiver to read every datagram", [port] { return waitingBytes (port) == 0; });
}

inline void sendDatagram (juce::DatagramSocket& socket, int port, const std::string& datagram)
{
    socket.write ("127.0.0.1", port, datagram.data(), (int) datagram.size());
}

// Sends them all so that the receiver reads every one: in groups the socket's queue holds, each
// read before the next goes. Only the receiver's reading is waited for, never its commands.
inline ::testing::AssertionResult sendAllRead (juce::DatagramSocket& socket, int port,
                                               const std::vector<std::string>& datagrams)
{
    constexpr size_t group = 50;
    for (size_t i = 0; i < datagrams.size(); ++i)
    {
        sendDatagram (socket, port, datagrams[i]);
        if ((i + 1) % group == 0)
            if (auto read = drained (port); ! read)
                return read;
    }
    return drained (port);
}

} // namespace testsupport
